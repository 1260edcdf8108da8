// The window Quorl: the screen saver's only form and its nine handlers.
//
// It plays the stored animation over the whole screen through ucAniGIF1, keeps the clock
// and the date in the top-right corner, shows the still picture on days of the month
// divisible by 5, and closes on a key press, a click on the animation, or on movement
// once the count that the first movement starts has passed 10 (tenths of a second).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/forms/forms.h"

namespace quorl {

// The stored design data: window settings, the seven controls and their stored settings.
forms::FormDesign Design();

class Quorl {
public:
    // Attaches the handlers to a form created from Design().
    explicit Quorl(forms::Form& form);

    void Form_Load();
    void Form_Unload(int16_t& Cancel);
    void Image1_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void ucAniGIF1_MouseMove();
    void ucAniGIF1_Click();
    void Text1_KeyDown(int16_t& KeyCode, int16_t& Shift);
    void Text1_KeyPress(int16_t& KeyAscii);
    void Timer1_Timer();
    void Timer2_Timer();

private:
    void MovementRule();
    void UnloadMe();

    forms::Form& form_;
    forms::Timer& Timer2;
    forms::Timer& Timer1;
    forms::TextBox& Text1;
    forms::Label& Label1;
    forms::Label& Label2;
    forms::Image& Image1;
    forms::UserControlSite& ucAniGIF1;
};

// Opens the window in app: creates it from Design(), binds a Quorl to it and loads it.
std::unique_ptr<Quorl> Start(forms::Application& app);

}  // namespace quorl
