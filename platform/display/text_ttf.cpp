// Rasterising through SDL2_ttf. TTF needs no video subsystem, so the headless backend and
// the tests draw text exactly as the real window does.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "platform/display/text.h"

namespace display {
namespace {

// Identifies one open face. The family asked for is not part of it, so two families that resolve
// to the same file share a face. The style is, because TTF_SetFontStyle changes the open font
// itself: plain and underlined text need separate handles.
struct FontKey {
    std::string file;
    int pixels;
    int style;
    friend bool operator<(const FontKey& a, const FontKey& b) {
        return std::tie(a.file, a.pixels, a.style) < std::tie(b.file, b.pixels, b.style);
    }
};

// Open faces live for the whole process: labels redraw every second with the same font.
class FontCache {
public:
    // The faces are closed before TTF_Quit, while the library they belong to is still up.
    ~FontCache() {
        for (auto& [key, font] : fonts_) TTF_CloseFont(font);
        if (initialised_) TTF_Quit();
    }
    TTF_Font* Get(const FontKey& key) {
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        if (!initialised_) {
            // A failed start is not remembered, so the next call tries again.
            if (TTF_Init() != 0) return nullptr;
            initialised_ = true;
        }
        TTF_Font* font = TTF_OpenFont(key.file.c_str(), key.pixels);
        if (font) TTF_SetFontStyle(font, key.style);
        // A null from a failed open is stored too, so a file that cannot be opened is tried once
        // per key and not at every redraw.
        fonts_[key] = font;
        return font;
    }

private:
    bool initialised_ = false;
    std::map<FontKey, TTF_Font*> fonts_;
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

// TTF sizes are points at 72 dpi, i.e. pixels; the run time measures points at 96 dpi.
int PixelSize(float points) { return std::max(1, int(std::lround(points * 96.0 / 72.0))); }

int TtfStyle(const FontSpec& font, bool boldFromFace, bool italicFromFace) {
    int style = TTF_STYLE_NORMAL;
    // Synthesise only what the chosen face lacks.
    if (font.bold && !boldFromFace) style |= TTF_STYLE_BOLD;
    if (font.italic && !italicFromFace) style |= TTF_STYLE_ITALIC;
    if (font.underline) style |= TTF_STYLE_UNDERLINE;
    if (font.strikeout) style |= TTF_STYLE_STRIKETHROUGH;
    return style;
}

// The flags describe the face that was found, not the one asked for; an empty file means no match.
struct Resolved {
    std::string file;
    bool bold = false, italic = false;
};

Resolved Match(const FontSpec& font) {
    Resolved out;
    if (!FcInit()) return out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions first: the configured rules supply aliases for the
    // family, then the defaults fill in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to the match, so it is copied before the pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out.file = reinterpret_cast<char*>(file);
        int weight = 0, slant = 0;
        // A semibold face (180, below FC_WEIGHT_BOLD at 200) counts as not bold, so TtfStyle still
        // thickens it when bold was asked for.
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) out.bold = weight >= FC_WEIGHT_BOLD;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch) out.italic = slant != FC_SLANT_ROMAN;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}

// Fontconfig's answer does not change while the program runs; labels ask every second.
const Resolved& Resolve(const FontSpec& font) {
    // Size, underline and strikeout are left out of the key because Match does not look at them.
    // Map entries stay in place, so the returned references survive later insertions.
    static std::map<std::tuple<std::string, bool, bool>, Resolved> answers;
    auto key = std::make_tuple(font.family, font.bold, font.italic);
    auto it = answers.find(key);
    if (it == answers.end()) it = answers.emplace(key, Match(font)).first;
    return it->second;
}

TTF_Font* OpenFace(const FontSpec& font) {
    const Resolved& face = Resolve(font);
    if (face.file.empty()) return nullptr;
    // The default 8.25 points become 8.25 * 96 / 72 = 11 pixels.
    return Cache().Get({face.file, PixelSize(font.points), TtfStyle(font, face.bold, face.italic)});
}

std::vector<FontSpec>& Pending() {
    static std::vector<FontSpec> fonts;
    return fonts;
}

}  // namespace

std::string ResolveFontFile(const FontSpec& font) { return Resolve(font).file; }

void PrepareFont(const FontSpec& font) { Pending().push_back(font); }

void PreparePendingFonts() {
    std::vector<FontSpec> fonts;
    // The swap empties the queue, so each request is worked off once. Repeated requests cost only
    // look-ups in the two caches.
    fonts.swap(Pending());
    for (const FontSpec& font : fonts) OpenFace(font);
}

TextMask RenderText(const FontSpec& font, const std::string& text) {
    TextMask mask;
    // The mask then has height 0, not the font's line height.
    if (text.empty()) return mask;
    TTF_Font* ttf = OpenFace(font);
    if (!ttf) return mask;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(ttf, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return mask;
    // The blended text holds its coverage in alpha. A fixed format puts that in the top byte, so a
    // half-covered pixel 0x80FFFFFF gives 0x80 = 128 below; the white is never read.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface) return mask;
    mask.width = surface->w;
    mask.height = surface->h;
    mask.coverage.resize(std::size_t(mask.width) * std::size_t(mask.height));
    SDL_LockSurface(surface);
    for (int y = 0; y < mask.height; ++y) {
        // The pitch counts bytes and may exceed width * 4, so the row is found in bytes before the
        // cast.
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < mask.width; ++x)
            mask.coverage[std::size_t(y) * std::size_t(mask.width) + std::size_t(x)] = uint8_t(row[x] >> 24);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return mask;
}

}  // namespace display
