// The intrinsic controls: timer, label, text box and image.
#include <algorithm>
#include <cstring>

#include "paint.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/runtime/errors.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"

namespace forms {

// ---- Painting helpers ----
namespace paint {

uint32_t OleToRgb(int32_t oleColor) {
    const COLORREF c = user::TranslateOleColor(oleColor);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void Fill(PaintContext& context, const display::Rect& rect, uint32_t rgb) {
    display::Rect r = display::Intersect(rect, context.clip);
    if (r.Empty()) return;
    uint32_t* first = context.pixels + std::ptrdiff_t(r.y) * context.stride + r.x;
    std::fill_n(first, r.w, rgb);
    // The other rows copy the first: a block copy runs several times faster than the loop of
    // 32-bit stores a fill compiles to, which matters under a full-screen control every frame.
    const std::size_t rowBytes = std::size_t(r.w) * sizeof(uint32_t);
    for (int y = 1; y < r.h; ++y) std::memcpy(first + std::ptrdiff_t(y) * context.stride, first, rowBytes);
}

void BlendText(PaintContext& context, const display::Rect& bounds, const display::TextMask& mask, int x, int y,
               uint32_t rgb) {
    display::Rect r = display::Intersect(display::Intersect(bounds, context.clip), {x, y, mask.width, mask.height});
    const uint32_t tr = (rgb >> 16) & 0xFF, tg = (rgb >> 8) & 0xFF, tb = rgb & 0xFF;
    for (int py = r.y; py < r.y + r.h; ++py) {
        uint32_t* row = context.pixels + std::ptrdiff_t(py) * context.stride;
        const uint8_t* cov = mask.coverage.data() + std::ptrdiff_t(py - y) * mask.width;
        for (int px = r.x; px < r.x + r.w; ++px) {
            uint32_t a = cov[px - x];
            if (!a) continue;
            uint32_t d = row[px];
            uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
            dr = (tr * a + dr * (255 - a) + 127) / 255;
            dg = (tg * a + dg * (255 - a) + 127) / 255;
            db = (tb * a + db * (255 - a) + 127) / 255;
            row[px] = (dr << 16) | (dg << 8) | db;
        }
    }
}

HDC ClipDC(PaintContext& context) {
    const display::Rect& c = context.clip;
    return gdi::CreateDCOnMemory(context.pixels + std::ptrdiff_t(c.y) * context.stride + c.x, c.w, c.h,
                                 std::ptrdiff_t(context.stride) * 4);
}

display::FontSpec ToFontSpec(const FontDesign& font) {
    return {font.name, font.size, font.weight >= 600, font.italic, font.underline, font.strikethrough};
}

}  // namespace paint

// ---- Control ----
Control::Control(Form& form, const ControlDesign& design)
    : form_(form),
      name_(design.name),
      kind_(design.kind),
      left_(design.left),
      top_(design.top),
      width_(design.width),
      height_(design.height),
      visible_(design.visible),
      tabIndex_(design.tabIndex) {}

Control::~Control() = default;

void Control::Move(float left, float top, float width, float height) {
    if (width < 0 || height < 0) rt::RaiseInvalidPropertyValue(name_);
    Invalidate();
    left_ = left, top_ = top, width_ = width, height_ = height;
    Invalidate();
}

void Control::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Invalidate();
}

display::Rect Control::PixelRect() const {
    return {TwipsToPixels(left_), TwipsToPixels(top_), TwipsToPixels(width_), TwipsToPixels(height_)};
}

void Control::Invalidate() {
    if (HasArea()) form_.Invalidate(PixelRect());
}

float Control::ToFormX(float px) const { return (float(PixelRect().x) + px) * kTwipsPerPixel; }
float Control::ToFormY(float py) const { return (float(PixelRect().y) + py) * kTwipsPerPixel; }

// ---- Timer ----
Timer::Timer(Form& form, const ControlDesign& design, uintptr_t id)
    : Control(form, design), id_(id), interval_(design.interval), enabled_(design.enabled) {
    // A timer created enabled starts to count at once.
    Arm();
}

void Timer::Arm() {
    Disarm();
    if (!enabled_ || interval_ <= 0) return;
    armed_ = user::SetTimerFunction(form_.Window(), id_, uint32_t(interval_), [this] {
                 form_.App().Guard([this] {
                     if (OnTimer) OnTimer();
                 });
             }) != 0;
}

void Timer::Disarm() {
    if (armed_) user::KillTimer(form_.Window(), id_);
    armed_ = false;
}

void Timer::SetInterval(int32_t ms) {
    if (ms < 0 || ms > 65535) rt::RaiseInvalidPropertyValue(Name());
    interval_ = ms;
    Arm();
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled)
        Arm();
    else
        Disarm();
}

void Timer::Destroy() {
    enabled_ = false;
    Disarm();
}

// ---- Label ----
Label::Label(Form& form, const ControlDesign& design)
    : Control(form, design),
      alignment_(design.alignment),
      backStyle_(design.backStyle),
      backColor_(design.backColor),
      foreColor_(design.foreColor),
      font_(design.font) {
    display::PrepareFont(paint::ToFontSpec(font_));
    SetCaption(design.caption);
}

void Label::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    text_ = display::RenderText(paint::ToFontSpec(font_), caption_);
    Invalidate();
}

void Label::Paint(PaintContext& context) {
    display::Rect r = PixelRect();
    if (backStyle_ == rt::kBackStyleOpaque) paint::Fill(context, r, paint::OleToRgb(backColor_));
    int x = r.x;
    if (alignment_ == 1) x = r.x + r.w - text_.width;
    if (alignment_ == 2) x = r.x + (r.w - text_.width) / 2;
    paint::BlendText(context, r, text_, x, r.y, paint::OleToRgb(foreColor_));
}

// ---- Text box ----
TextBox::TextBox(Form& form, const ControlDesign& design)
    : Control(form, design), text_(design.text), borderStyle_(design.borderStyle) {}

void TextBox::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    Invalidate();
}

void TextBox::Paint(PaintContext& context) {
    display::Rect r = PixelRect();
    paint::Fill(context, r, paint::OleToRgb(user::kOleWindow));
    if (borderStyle_ == 1) {
        uint32_t frame = paint::OleToRgb(user::kOleWindowFrame);
        paint::Fill(context, {r.x, r.y, r.w, 1}, frame);
        paint::Fill(context, {r.x, r.y + r.h - 1, r.w, 1}, frame);
        paint::Fill(context, {r.x, r.y, 1, r.h}, frame);
        paint::Fill(context, {r.x + r.w - 1, r.y, 1, r.h}, frame);
    }
    if (renderedText_ != text_) {
        rendered_ = display::RenderText(paint::ToFontSpec(FontDesign{}), text_);
        renderedText_ = text_;
    }
    paint::BlendText(context, r, rendered_, r.x + 1, r.y + 1, paint::OleToRgb(user::kOleWindowText));
}

void TextBox::KeyDown(int16_t keyCode, int16_t shift) {
    if (OnKeyDown) OnKeyDown(keyCode, shift);
}
void TextBox::KeyPress(int16_t keyAscii) {
    if (OnKeyPress) OnKeyPress(keyAscii);
}

// ---- Image ----
Image::Image(Form& form, const ControlDesign& design) : Control(form, design), stretch_(design.stretch) {
    if (!design.picture.empty()) SetPicture(ole::LoadPictureFromBytes(design.picture));
}

void Image::SetPicture(ole::PictureRef picture) {
    picture_ = std::move(picture);
    if (picture_ && !stretch_)
        Move(Left(), Top(), float(picture_->PixelWidth()) * kTwipsPerPixel,
             float(picture_->PixelHeight()) * kTwipsPerPixel);
    Invalidate();
}

void Image::Paint(PaintContext& context) {
    if (!picture_) return;
    display::Rect r = PixelRect();
    if (!stretch_) r.w = picture_->PixelWidth(), r.h = picture_->PixelHeight();
    HDC dc = paint::ClipDC(context);
    // Picture units point up: start at the top edge and draw downwards.
    picture_->Render(dc, r.x - context.clip.x, r.y - context.clip.y, r.w, r.h, 0, picture_->Height(), picture_->Width(),
                     -picture_->Height(), nullptr);
    gdi::DeleteDC(dc);
}

void Image::MouseMove(int16_t button, int16_t shift, float x, float y) {
    if (OnMouseMove) OnMouseMove(button, shift, ToFormX(x), ToFormY(y));
}

}  // namespace forms
