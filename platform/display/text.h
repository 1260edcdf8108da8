// Text for the forms run time: one line of text rasterised as 8-bit coverage, with the
// font family resolved through fontconfig (a family that is not installed resolves to the
// face fontconfig substitutes for it, e.g. a metric-compatible one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace display {

struct FontSpec {
    std::string family;
    float points = 8.25f;  // at 96 pixels per inch
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

// Coverage of each pixel, 0 = none, 255 = full; rows top-down; height is the font's line
// height, so lines of one font align whatever the text.
struct TextMask {
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

// The font file fontconfig picks for the family, weight and style asked for; empty when it
// finds none.
std::string ResolveFontFile(const FontSpec& font);
// Asks for the face to be resolved and opened ahead of the first text drawn in it, so that
// this text comes without the pause of a first font look-up (which can scan every installed
// font). The work waits for PreparePendingFonts, which a host calls once what it shows
// first is on the screen; a face not yet prepared is opened by the first text that needs it.
void PrepareFont(const FontSpec& font);
void PreparePendingFonts();
// Rasterises one line. Empty text, or no usable face, gives an empty mask.
TextMask RenderText(const FontSpec& font, const std::string& text);

}  // namespace display
