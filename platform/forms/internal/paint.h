// Drawing helpers of the forms run time (internal).
#pragma once

#ifndef QUORL_INSIDE_PLATFORM_FORMS
#error "an internal header of its library: include the public header instead"
#endif

#include <cstdint>

#include "platform/display/text.h"
#include "platform/forms/forms.h"

namespace forms::paint {

// An OLE colour (0x00BBGGRR, or a system colour when the top bit is set) as 0x00RRGGBB.
uint32_t OleToRgb(int32_t oleColor);
// Fills rect, clipped to the context.
void Fill(PaintContext& context, const display::Rect& rect, uint32_t rgb);
// Blends text coverage in rgb with its top-left corner at (x, y), clipped to the context
// and to bounds.
void BlendText(PaintContext& context, const display::Rect& bounds, const display::TextMask& mask, int x, int y,
               uint32_t rgb);
// A device context over the context's clip rectangle; the caller deletes it. Drawing at
// (x, y) of the back buffer is at (x - clip.x, y - clip.y) of this DC.
HDC ClipDC(PaintContext& context);
display::FontSpec ToFontSpec(const FontDesign& font);

}  // namespace forms::paint
