// The host's property bag: named values of a control's stored settings.
//
// Names match without regard to case and are kept in lower case, as the host stores them.
// WriteProperty with a default stores nothing when the value equals it (and removes an
// older value under the name, so that the default is what reads back); ReadProperty gives
// the stored value or the default. Contents() serialises the bag; FromContents() rebuilds
// an equal bag from those bytes.
//
// Serialised form (all integers little-endian):
//   +0  8 bytes  "QPROPBAG"
//   +8  u32      format version (1)
//   +12 u32      number of entries
//   then per entry:
//       u32 name length, the name's bytes (lower case), u32 type tag, u32 payload length,
//       then the payload.
// A picture's payload is a 16-byte class id, a u32 length, a u8 picture kind and then the
// file the picture was loaded from, byte for byte. A bag holding the single picture "myGIF"
// therefore puts the picture's file at byte 54, which is where the control takes it from.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/runtime/variant.h"

namespace rt {

// An object that a property bag can store: it gives back the bytes it was made from.
class PersistableObject : public Object {
public:
    virtual uint8_t PersistKind() const = 0;
    virtual std::vector<uint8_t> PersistBytes() const = 0;
};

// Rebuilds a stored object from its kind and bytes; the picture layer registers one.
using ObjectLoader = std::function<ObjectRef(uint8_t kind, std::span<const uint8_t> bytes)>;
void SetObjectLoader(ObjectLoader loader);

class PropertyBag {
public:
    Variant ReadProperty(const std::string& name, const Variant& defaultValue = Empty{}) const;
    void WriteProperty(const std::string& name, const Variant& value);
    void WriteProperty(const std::string& name, const Variant& value, const Variant& defaultValue);

    bool Contains(const std::string& name) const;
    std::vector<std::string> Names() const;  // lower case, sorted
    std::size_t Size() const { return values_.size(); }

    // The serialised bag as a 0-based byte array.
    ByteArray Contents() const;
    // Raises error 13 (type mismatch) for bytes that are not a serialised bag.
    static PropertyBag FromContents(std::span<const uint8_t> bytes);

private:
    std::map<std::string, Variant> values_;
};

}  // namespace rt
