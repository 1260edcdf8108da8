// Small GIF and BMP files whose headers claim far more than their bytes hold, from the
// tests' GIF writer: shared by the control's tests, which hold each load to a fixed time on
// the hand clock and to the budget of one load, and by the load benchmark, which measures
// their cost beside giflib's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ole/picture.h"
#include "platform/runtime/property_bag.h"
#include "support/gif_writer.h"

namespace testing_support {

// The most that one load may hold in its strip, canvas and mask together.
inline constexpr std::size_t kLoadBudgetBytes = std::size_t(3) << 29;  // 1.5 GiB

struct SizeClaim {
    std::string name;
    Bytes gif;
    int32_t frames;  // what the load gives: 0 when it fails
};
std::vector<SizeClaim> SizeClaims();

// The files of two stored "MouseIcon" pictures: a 24-bit BMP header claiming 18918 x 18918
// pixels without any, and a GIF whose 32767 x 32767 screen holds one pixel.
Bytes BmpClaimingRowsItLacks();
Bytes GifWithAScreenAroundOnePixel();

// The contents of a property bag that holds a picture of the given kind and file as
// "MouseIcon", as a control's stored properties hold it.
rt::ByteArray StoredMouseIcon(ole::PictureKind kind, const Bytes& file);

}  // namespace testing_support
