// The screen saver: the run time opens the window Quorl and runs until it closes. The
// command line is not read; every start opens the full-screen window.
#include <cstdio>
#include <exception>

#include "platform/display/sdl/sdl_backend.h"
#include "platform/forms/forms.h"
#include "saver_window/quorl.h"

int main() {
    try {
        display::SdlBackend backend;
        forms::Application app(backend);
        auto window = quorl::Start(app);
        return app.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorl: %s\n", e.what());
        return 1;
    }
}
