#include "support/size_claims.h"

#include <memory>

namespace testing_support {

namespace {

// An image descriptor of the given size, without a local table, whose data names a single
// pixel (code size 2: clear, index 1, end): what the header claims, the data never holds.
Bytes ClaimedImage(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t codeSize = 2) {
    Bytes out = {0x2C,           uint8_t(left),       uint8_t(left >> 8), uint8_t(top),         uint8_t(top >> 8),
                 uint8_t(width), uint8_t(width >> 8), uint8_t(height),    uint8_t(height >> 8), 0x00,
                 codeSize};
    const Bytes data = SubBlocks(LzwPack({4, 1, 5}, 2));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

std::vector<SizeClaim> SizeClaims() {
    std::vector<SizeClaim> claims;
    {
        // Strip, canvas and mask are each below the layer's 1 GiB, together far above the
        // budget of one load.
        GifWriter w;
        w.Screen(18000, 18000).GlobalTable(Grey(2));
        for (int i = 0; i < 3; ++i) w.Gce(1, 10, uint8_t(0)).Raw(ClaimedImage(0, 0, 18000, 18000));
        claims.push_back({"three transparent 18000 x 18000 frames", w.Trailer().Data(), 0});
    }
    {
        GifWriter w;
        w.Screen(18900, 18900).GlobalTable(Grey(2));
        for (int i = 0; i < 2; ++i) w.Gce(1, 10).Raw(ClaimedImage(0, 0, 18900, 18900));
        claims.push_back({"two 18900 x 18900 frames", w.Trailer().Data(), 0});
    }
    {
        // The overall size is the union of the frames: a canvas of 18010 x 18010 (0.97 GB),
        // within the budget.
        GifWriter w;
        w.Screen(10, 10).GlobalTable(Grey(2));
        w.Gce(1, 10).Image(0, 0, 10, 10, Solid(10, 10, 1));
        w.Gce(1, 10).Image(18000, 18000, 10, 10, Solid(10, 10, 1));
        claims.push_back({"two 10 x 10 frames, the second at 18000, 18000", w.Trailer().Data(), 2});
    }
    claims.push_back(
        {"one 17320 x 17320 frame without data",
         GifWriter().Screen(17320, 17320).GlobalTable(Grey(2)).Raw(ClaimedImage(0, 0, 17320, 17320)).Trailer().Data(),
         1});
    claims.push_back({"one 21250 x 13684 frame whose code size the loader refuses",
                      GifWriter()
                          .Screen(4, 1)
                          .GlobalTable(Grey(4))
                          .Loop(0)
                          .Gce(2, 10)
                          .Raw(ClaimedImage(0, 0, 21250, 13684, 0x74))
                          .Trailer()
                          .Data(),
                      1});
    {
        // A strip of 622 MB, as a real GIF of that size makes: it must keep loading.
        GifWriter w;
        w.Screen(1920, 1080).GlobalTable(Grey(2)).Loop(0);
        for (int i = 0; i < 300; ++i) w.Gce(1, 10).Raw(ClaimedImage(0, 0, 1920, 1080));
        claims.push_back({"300 frames of 1920 x 1080 without data", w.Trailer().Data(), 300});
    }
    {
        GifWriter w;
        w.Screen(1, 1).Loop(0);
        GifWriter::ImageOptions local;
        local.localTable = Grey(2);
        for (int i = 0; i < 8000; ++i) w.Image(0, 0, 1, 1, {uint8_t(i & 1)}, local);
        claims.push_back({"8000 frames of 1 x 1, each with a 2-colour local table", w.Trailer().Data(), 8000});
    }
    {
        GifWriter w;
        w.Screen(4, 4).GlobalTable(Grey(2)).Loop(65535);
        for (int i = 0; i < 2; ++i) w.Gce(1, 10).Image(0, 0, 4, 4, Solid(4, 4, uint8_t(i)));
        claims.push_back({"two frames looping 65535 times", w.Trailer().Data(), 2});
    }
    return claims;
}

Bytes BmpClaimingRowsItLacks() {
    // File header, then a BITMAPINFOHEADER of 18918 x 18918 x 24 bits, and no pixel rows.
    Bytes b = {'B', 'M'};
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    u32(54), u32(0), u32(54);  // file size, reserved, offset of the rows
    u32(40), u32(18918), u32(18918), u16(1), u16(24), u32(0);
    u32(0), u32(0), u32(0), u32(0), u32(0);
    return b;
}

Bytes GifWithAScreenAroundOnePixel() {
    return GifWriter().Screen(32767, 32767).GlobalTable(Grey(2)).Image(0, 0, 1, 1, {1}).Trailer().Data();
}

namespace {

// A stored picture as a property bag holds it: its kind and its file.
class StoredPicture final : public rt::PersistableObject {
public:
    StoredPicture(ole::PictureKind kind, Bytes file) : kind_(kind), file_(std::move(file)) {}
    uint8_t PersistKind() const override { return uint8_t(kind_); }
    std::vector<uint8_t> PersistBytes() const override { return file_; }
    std::string ClassName() const override { return "Picture"; }

private:
    ole::PictureKind kind_;
    Bytes file_;
};

}  // namespace

rt::ByteArray StoredMouseIcon(ole::PictureKind kind, const Bytes& file) {
    rt::PropertyBag bag;
    bag.WriteProperty("MouseIcon", rt::ObjectRef(std::make_shared<StoredPicture>(kind, file)));
    return bag.Contents();
}

}  // namespace testing_support
