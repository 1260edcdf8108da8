// Holds the frame-to-picture encoder to giflib: each picture's GIF stream must decode to
// the frame's own indices in the strip and carry the frame's colours and transparent index.
// Shared by the encoder tests, its fuzz target and the replay of that target's seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/testable_control.h"

namespace testing_support {

// The frame's rectangle of the strip, rows top-down.
std::vector<uint8_t> StripIndices(const TestableAniGIF& gif, int32_t frame);
// The GIF stream of FrameToPicture(frame): the bytes the picture was loaded from; empty
// when the encode gave none.
std::vector<uint8_t> EncodedFrame(TestableAniGIF& gif, int32_t frame);
// Empty when the stream of frame decodes with giflib to what the strip and the colour
// table hold, and its data sub-blocks are well formed; else what differs.
std::string CheckEncodedFrame(TestableAniGIF& gif, int32_t frame);
std::string CheckEncodedStream(const TestableAniGIF& gif, int32_t frame, const std::vector<uint8_t>& stream);

// The body of the encoder's fuzz target: loads arbitrary bytes through
// LoadAnimatedGIF_Array at run time, steps through the frames and checks the picture of each
// frame shown. Empty when all is well.
std::string EncodeArbitraryBytes(const uint8_t* data, std::size_t size);

}  // namespace testing_support
