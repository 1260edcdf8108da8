/*
 * Keeps named values in a map under lower-case names and turns the map into a block of bytes and
 * back. Contents writes a header and then, per entry, the name, a type tag and a length-prefixed
 * payload; FromContents walks the same layout through a bounds-checked reader and raises a type
 * mismatch where the bytes do not fit. Objects supply their own bytes and are rebuilt by one
 * process-wide loader, so SetObjectLoader has to run before a bag holding a non-null object is
 * read.
 */
#include "platform/runtime/property_bag.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace rt {

namespace {

// Created on first use, so a loader can be registered even during another file's static
// initialisation.
ObjectLoader& Loader() {
    static ObjectLoader loader;
    return loader;
}

std::string Lower(std::string s) {
    // tolower is undefined for a negative char, which a non-ASCII byte is where char is signed,
    // hence the cast.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// These values go into the serialised bytes, so changing one makes existing bags unreadable or
// gives their values another type.
enum Tag : uint32_t {
    kEmpty = 0,
    kInt16 = 2,
    kInt32 = 3,
    kSingle = 4,
    kDouble = 5,
    kText = 8,
    kBool = 11,
    kObject = 9,
    kBytes = 0x2011
};

constexpr uint8_t kPictureClassId[16] = {'Q', 'u', 'o', 'r', 'l', 'P', 'i', 'c', 't', 'u', 'r', 'e', 0, 0, 0, 1};

struct Writer {
    std::vector<uint8_t> out;
    void u8(uint8_t v) { out.push_back(v); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
    void bytes(const void* p, std::size_t n) {
        auto b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
};

struct Reader {
    std::span<const uint8_t> in;
    std::size_t pos = 0;
    void need(std::size_t n) const {
        // pos never passes in.size(), so this subtraction cannot wrap, whereas pos + n could for a
        // large enough n.
        if (n > in.size() - pos) RaiseTypeMismatch();
    }
    uint8_t u8() {
        need(1);
        return in[pos++];
    }
    uint32_t u32() {
        need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(in[pos + i]) << (8 * i);
        pos += 4;
        return v;
    }
    std::span<const uint8_t> take(std::size_t n) {
        need(n);
        auto s = in.subspan(pos, n);
        pos += n;
        return s;
    }
};

void WritePayload(Writer& w, const Variant& v) {
    // The payload is built apart because its length has to be written before it.
    Writer p;
    uint32_t tag = kEmpty;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Empty>) {
                tag = kEmpty;
            } else if constexpr (std::is_same_v<T, int16_t>) {
                tag = kInt16;
                p.bytes(&x, 2);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                tag = kInt32;
                p.bytes(&x, 4);
            } else if constexpr (std::is_same_v<T, float>) {
                tag = kSingle;
                p.bytes(&x, 4);
            } else if constexpr (std::is_same_v<T, double>) {
                tag = kDouble;
                p.bytes(&x, 8);
            } else if constexpr (std::is_same_v<T, Bool16>) {
                tag = kBool;
                p.bytes(&x.value, 2);
            } else if constexpr (std::is_same_v<T, std::string>) {
                tag = kText;
                p.bytes(x.data(), x.size());
            } else if constexpr (std::is_same_v<T, ByteArray>) {
                tag = kBytes;
                // Bounds travel with the data: a stored array comes back with its lower bound.
                int32_t dims = x.Dims();
                p.u32(uint32_t(dims));
                for (int d = 1; d <= dims; ++d) {
                    p.u32(uint32_t(x.LBound(d)));
                    p.u32(uint32_t(x.UBound(d)));
                }
                if (dims) p.bytes(x.Data(), x.Count());
            } else if constexpr (std::is_same_v<T, LongArray>) {
                RaiseTypeMismatch();  // no stored setting is an array of longs
            } else if constexpr (std::is_same_v<T, ObjectRef>) {
                tag = kObject;
                // A null reference leaves the payload empty, which ReadPayload turns back into a
                // null reference.
                if (x) {
                    auto po = std::dynamic_pointer_cast<PersistableObject>(x);
                    if (!po) RaiseTypeMismatch();
                    std::vector<uint8_t> data = po->PersistBytes();
                    // In a bag whose one entry is named myGIF, the file begins at 16 (bag header)
                    // + 4 + 5 (name) + 4 (tag) + 4 (payload length) + 16 + 4 + 1 = 54, so a field
                    // added ahead of it would move it.
                    p.bytes(kPictureClassId, 16);
                    p.u32(uint32_t(data.size()));
                    p.u8(po->PersistKind());
                    p.bytes(data.data(), data.size());
                }
            }
        },
        v);
    w.u32(tag);
    w.u32(uint32_t(p.out.size()));
    w.bytes(p.out.data(), p.out.size());
}

// A fixed-size scalar stored as its own bytes; any other payload length is not one.
template <typename T> T ReadScalar(std::span<const uint8_t> payload) {
    if (payload.size() != sizeof(T)) RaiseTypeMismatch();
    T v;
    // The payload can start at any offset, so it is copied out instead of being read through a
    // possibly misaligned pointer.
    std::memcpy(&v, payload.data(), sizeof(T));
    return v;
}

Variant ReadPayload(uint32_t tag, std::span<const uint8_t> payload) {
    Reader r{payload};
    switch (tag) {
    case kEmpty: return Empty{};
    case kInt16: return ReadScalar<int16_t>(payload);
    case kInt32: return ReadScalar<int32_t>(payload);
    case kSingle: return ReadScalar<float>(payload);
    case kDouble: return ReadScalar<double>(payload);
    // FromRaw keeps the stored bits; the bool constructor would turn a stored 1 into -1.
    case kBool: return Bool16::FromRaw(ReadScalar<int16_t>(payload));
    case kText: return std::string(payload.begin(), payload.end());
    case kBytes: {
        uint32_t dims = r.u32();
        ByteArray a;
        if (dims == 0) return a;
        if (dims > 2) RaiseTypeMismatch();
        int32_t lb[2], ub[2];
        uint64_t count = 1;
        for (uint32_t d = 0; d < dims; ++d) {
            lb[d] = int32_t(r.u32());
            ub[d] = int32_t(r.u32());
            if (ub[d] < lb[d]) RaiseTypeMismatch();
            // Widened to 64 bits first: bounds of -2147483648 and 2147483647 give 4294967296
            // elements, which 32 bits cannot hold.
            count *= uint64_t(int64_t(ub[d]) - lb[d] + 1);
            // Checked at each dimension, so that the product cannot wrap round.
            if (count > payload.size()) RaiseTypeMismatch();
        }
        // The reader is now past the dimension count and the bounds, so exactly the elements must
        // remain: bounds 0 to 2 in a 15-byte payload leave 15 - 12 = 3.
        if (count != payload.size() - r.pos) RaiseTypeMismatch();
        if (dims == 1)
            a.ReDim(lb[0], ub[0]);
        else
            a.ReDim(lb[0], ub[0], lb[1], ub[1]);
        auto data = r.take(std::size_t(count));
        std::copy(data.begin(), data.end(), a.Data());
        return a;
    }
    case kObject: {
        if (payload.empty()) return ObjectRef{};
        auto id = r.take(16);
        if (!std::equal(id.begin(), id.end(), kPictureClassId)) RaiseTypeMismatch();
        uint32_t n = r.u32();
        uint8_t kind = r.u8();
        auto data = r.take(n);
        if (!Loader()) RaiseTypeMismatch();
        return Loader()(kind, data);
    }
    default: RaiseTypeMismatch();
    }
}

constexpr char kMagic[8] = {'Q', 'P', 'R', 'O', 'P', 'B', 'A', 'G'};

}  // namespace

void SetObjectLoader(ObjectLoader loader) { Loader() = std::move(loader); }

Variant PropertyBag::ReadProperty(const std::string& name, const Variant& defaultValue) const {
    auto it = values_.find(Lower(name));
    return it == values_.end() ? defaultValue : it->second;
}

void PropertyBag::WriteProperty(const std::string& name, const Variant& value) { values_[Lower(name)] = value; }

// A value left out leaves no trace in the bag, so ReadProperty must be given the same default to
// get it back.
void PropertyBag::WriteProperty(const std::string& name, const Variant& value, const Variant& defaultValue) {
    if (VariantEquals(value, defaultValue)) {
        values_.erase(Lower(name));
        return;
    }
    values_[Lower(name)] = value;
}

bool PropertyBag::Contains(const std::string& name) const { return values_.count(Lower(name)) != 0; }

std::vector<std::string> PropertyBag::Names() const {
    std::vector<std::string> names;
    for (const auto& [k, v] : values_) names.push_back(k);
    return names;
}

// Entries follow the map's sorted order, so their order does not depend on the order of the
// writes.
ByteArray PropertyBag::Contents() const {
    Writer w;
    w.bytes(kMagic, 8);
    w.u32(1);
    w.u32(uint32_t(values_.size()));
    for (const auto& [name, value] : values_) {
        w.u32(uint32_t(name.size()));
        w.bytes(name.data(), name.size());
        WritePayload(w, value);
    }
    ByteArray out;
    // The upper bound is inclusive, and the 16 header bytes keep it at 15 or more even for an
    // empty bag.
    out.ReDim(0, int32_t(w.out.size()) - 1);
    std::copy(w.out.begin(), w.out.end(), out.Data());
    return out;
}

PropertyBag PropertyBag::FromContents(std::span<const uint8_t> bytes) {
    Reader r{bytes};
    auto magic = r.take(8);
    if (!std::equal(magic.begin(), magic.end(), kMagic) || r.u32() != 1) RaiseTypeMismatch();
    uint32_t count = r.u32();
    PropertyBag bag;
    for (uint32_t i = 0; i < count; ++i) {
        auto name = r.take(r.u32());
        uint32_t tag = r.u32();
        auto payload = r.take(r.u32());
        // Folded again because lookups use lower-case names; of two entries whose names differ
        // only in case, the later one wins.
        bag.values_[Lower(std::string(name.begin(), name.end()))] = ReadPayload(tag, payload);
    }
    return bag;
}

}  // namespace rt
