// The application: the back buffer, the message loop and the program's end.
#include <algorithm>

#include "platform/display/text.h"
#include "platform/forms/forms.h"
#include "platform/runtime/errors.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"

namespace forms {
namespace {

Application* g_current = nullptr;

struct DepthScope {
    int& depth;
    explicit DepthScope(int& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
};

}  // namespace

Application* CurrentApplication() { return g_current; }

void DoEvents() {
    if (g_current) g_current->DoEvents();
}

ScreenSize Screen() { return g_current ? g_current->Screen() : ScreenSize{}; }

Application::Application(display::Backend& backend)
    : backend_(backend), width_(backend.ScreenWidth()), height_(backend.ScreenHeight()) {
    g_current = this;
}

Application::~Application() {
    DropForms();
    Reap();
    if (g_current == this) g_current = nullptr;
}

Form* Application::FormNamed(const std::string& name) const {
    for (const auto& f : forms_)
        if (f->Name() == name) return f.get();
    return nullptr;
}

ScreenSize Application::Screen() const { return {float(width_) * kTwipsPerPixel, float(height_) * kTwipsPerPixel}; }

Form& Application::Start(const FormDesign& design, const std::function<void(Form&)>& bind) {
    g_current = this;
    forms_.push_back(std::make_unique<Form>(*this, design));
    Form& form = *forms_.back();
    started_ = true;
    if (bind) bind(form);
    Guard([&form] { form.RunLoad(); });
    if (!form.Unloading()) form.Show();
    Flush();
    // The fonts that labels asked for are looked up once the first frame is on the screen.
    display::PreparePendingFonts();
    return form;
}

void Application::Guard(const std::function<void()>& handler) {
    DepthScope scope(depth_);
    try {
        handler();
    } catch (const rt::RuntimeError& e) {
        EndAfterError("Run-time error '" + std::to_string(e.number()) + "':\n\n" + e.description());
    } catch (const std::exception& e) {
        EndAfterError(e.what());
    }
}

void Application::EndAfterError(const std::string& message) {
    std::string caption = forms_.empty() ? std::string() : forms_.front()->Settings().caption;
    user::MessageBox(0, message, caption, user::MB_OK | user::MB_ICONERROR);
    exitCode_ = 1;
    // The program ends at once: no form hears about it.
    DropForms();
}

void Application::DropForms() {
    for (auto& f : forms_) unloaded_.push_back(std::move(f));
    forms_.clear();
}

void Application::FormUnloaded(Form& form) {
    auto it = std::find_if(forms_.begin(), forms_.end(), [&](const auto& f) { return f.get() == &form; });
    if (it == forms_.end()) return;
    unloaded_.push_back(std::move(*it));
    forms_.erase(it);
}

void Application::Reap() {
    // Destroying runs the user controls' Terminate, which may unload nothing further.
    while (!unloaded_.empty()) {
        std::unique_ptr<Form> form = std::move(unloaded_.back());
        unloaded_.pop_back();
        form->DestroyControls();
    }
}

void Application::Dispatch(const display::InputEvent& event) {
    if (forms_.empty()) return;
    Form& form = *forms_.front();
    Guard([&] { form.Dispatch(event); });
}

void Application::Flush() {
    if (depth_ == 0) Reap();
    for (const auto& form : forms_) {
        Form& f = *form;
        Guard([&f] { f.Compose(); });
        display::Rect drawn = f.TakeDrawn();
        if (f.IsShown() && !drawn.Empty()) backend_.Present({&drawn, 1});
    }
    int shown = user::CursorDisplayCount() >= 0 ? 1 : 0;
    if (shown != cursorShown_) {
        cursorShown_ = shown;
        backend_.SetCursorVisible(shown != 0);
    }
    if (depth_ == 0) Reap();
}

void Application::Pump(int64_t waitMs) {
    display::InputEvent event;
    if (!Ended() && backend_.NextInput(waitMs, event)) {
        Dispatch(event);
        while (!Ended() && backend_.NextInput(0, event)) Dispatch(event);
    }
    if (!Ended()) user::DoEvents();
    Flush();
}

void Application::DoEvents() { Pump(0); }

int Application::Run() {
    // Asleep in the backend until input, the next timer or a posted message (whose arrival
    // wakes the backend through the wake hook); a message already queued is run at once.
    while (!Ended()) Pump(user::HasPostedMessages() ? 0 : user::MsUntilNextTimer());
    Reap();
    backend_.Close();
    return exitCode_;
}

}  // namespace forms
