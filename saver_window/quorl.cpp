// The handlers of the window Quorl.
#include "saver_window/quorl.h"

#include <string>

#include "gif_control/ucAniGIF.h"
#include "platform/user/user.h"

namespace quorl {

// The handlers capture this and the members refer to the form's controls, so the object must stay
// at one address, and it and the form must both exist while events can arrive.
Quorl::Quorl(forms::Form& form)
    : form_(form),
      Timer2(form.TimerNamed("Timer2")),
      Timer1(form.TimerNamed("Timer1")),
      Text1(form.TextBoxNamed("Text1")),
      Label1(form.LabelNamed("Label1")),
      Label2(form.LabelNamed("Label2")),
      Image1(form.ImageNamed("Image1")),
      ucAniGIF1(form.UserControlNamed("ucAniGIF1")) {
    form.OnLoad = [this] { Form_Load(); };
    form.OnUnload = [this](int16_t& cancel) { Form_Unload(cancel); };
    Image1.OnMouseMove = [this](int16_t b, int16_t s, float x, float y) { Image1_MouseMove(b, s, x, y); };
    ucAniGIF1.OnEvent(anigif::kEventMouseMove, [this](std::span<rt::EventArg>) { ucAniGIF1_MouseMove(); });
    ucAniGIF1.OnEvent(anigif::kEventClick, [this](std::span<rt::EventArg>) { ucAniGIF1_Click(); });
    Text1.OnKeyDown = [this](int16_t& key, int16_t& shift) { Text1_KeyDown(key, shift); };
    Text1.OnKeyPress = [this](int16_t& ascii) { Text1_KeyPress(ascii); };
    Timer1.OnTimer = [this] { Timer1_Timer(); };
    Timer2.OnTimer = [this] { Timer2_Timer(); };
}

void Quorl::Form_Load() {
    Image1.SetVisible(false);
    // True on days 5, 10, 15, 20, 25 and 30. Centring takes half the screen less half the picture:
    // 20000 and 8268 give a left of 5866.
    if (forms::Now().day % 5 == 0) {
        Image1.SetLeft(forms::Screen().Width / 2.0f - Image1.Width() / 2.0f);
        Image1.SetTop(forms::Screen().Height / 2.0f - Image1.Height() / 2.0f);
        Image1.SetVisible(true);
    }
    forms::DoEvents();
    // Lowers the display count by one; Form_Unload raises it again, so the two must stay paired.
    user::ShowCursor(false);
    Label1.SetLeft(forms::Screen().Width - Label1.Width());
    Label2.SetLeft(forms::Screen().Width - Label2.Width());
    Label1.SetTop(0);
    // Reads Label1's new top, so Label1 has to be placed first; with a height of 500 the date
    // starts at 500.
    Label2.SetTop(Label1.Height() + Label1.Top());
    // Moved out of sight rather than hidden, because an invisible text box cannot take the focus
    // and its key handlers would not run.
    Text1.SetTop(forms::Screen().Height + 1000);
    // Counting waits until MovementRule enables the timer on the first movement.
    Timer1.SetEnabled(false);
    ucAniGIF1.SetExtenderProperty("Width", forms::Screen().Width);
    ucAniGIF1.SetExtenderProperty("Height", forms::Screen().Height);
}

void Quorl::Form_Unload(int16_t&) { user::ShowCursor(true); }

void Quorl::Image1_MouseMove(int16_t, int16_t, float, float) { MovementRule(); }
void Quorl::ucAniGIF1_MouseMove() { MovementRule(); }
void Quorl::ucAniGIF1_Click() { UnloadMe(); }
void Quorl::Text1_KeyDown(int16_t&, int16_t&) { UnloadMe(); }
void Quorl::Text1_KeyPress(int16_t&) { UnloadMe(); }

// The count is tested only when the mouse moves: at 10 the window stays, at 11 the next movement
// closes it, and without movement it stays open however high the count climbs.
void Quorl::MovementRule() {
    Timer1.SetEnabled(true);
    if (forms::Val(Text1.Text()) > 10) UnloadMe();
}

// The text itself is the counter; the cast to an integer keeps decimals out of it, so 3 becomes
// "4".
void Quorl::Timer1_Timer() { Text1.SetText(std::to_string(static_cast<long long>(forms::Val(Text1.Text()) + 1))); }

void Quorl::Timer2_Timer() {
    // One reading for both labels, so that they never straddle midnight.
    const forms::DateTime now = forms::Now();
    Label1.SetCaption(forms::Format(now.hour, "00") + ":" + forms::Format(now.minute, "00") + ":" +
                      forms::Format(now.second, "00"));
    Label2.SetCaption(forms::Format(now.day, "00") + "/" + forms::Format(now.month, "00") + "/" +
                      forms::Format(now.year, "00"));
}

void Quorl::UnloadMe() { form_.Unload(); }

// The callback fills the local through a reference, so it must run before app.Start returns. The
// caller owns the result and has to keep it while the application runs.
std::unique_ptr<Quorl> Start(forms::Application& app) {
    std::unique_ptr<Quorl> window;
    app.Start(Design(), [&window](forms::Form& form) { window = std::make_unique<Quorl>(form); });
    return window;
}

}  // namespace quorl
