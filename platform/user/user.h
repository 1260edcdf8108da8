// Window-manager services: the screen DC, rectangle fills, system colours, the cursor count,
// message boxes, and window timers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/runtime/handles.h"

namespace user {

using gdi::RECT;

// The screen DC (window 0). Each GetDC must be paired with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
bool FillRect(HDC dc, const RECT* rect, HBRUSH brush);
bool SetRect(RECT* rect, int left, int top, int right, int bottom);
// The system colours that the run time and the control name, by index into the standard
// table.
enum SysColorIndex : int {
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_WINDOWTEXT = 8,
    COLOR_BTNFACE = 15,
    COLOR_BTNTEXT = 18,
};
// The standard table of system colours, as 0x00BBGGRR; 0 for an index outside it.
COLORREF GetSysColor(int index);

// OLE colours: 0x00BBGGRR, or, with the top bit set, the system colour whose index is the
// low byte. Properties store colours this way.
inline constexpr uint32_t kOleSysColorFlag = 0x80000000u;
constexpr int32_t OleSysColor(SysColorIndex index) { return int32_t(kOleSysColorFlag | uint32_t(index)); }
inline constexpr int32_t kOleWindow = OleSysColor(COLOR_WINDOW);
inline constexpr int32_t kOleWindowFrame = OleSysColor(COLOR_WINDOWFRAME);
inline constexpr int32_t kOleWindowText = OleSysColor(COLOR_WINDOWTEXT);
inline constexpr int32_t kOleButtonFace = OleSysColor(COLOR_BTNFACE);
inline constexpr int32_t kOleButtonText = OleSysColor(COLOR_BTNTEXT);
// True for an OLE colour that names a system colour.
constexpr bool IsOleSysColor(int32_t oleColor) { return (uint32_t(oleColor) & kOleSysColorFlag) != 0; }
// The colour an OLE colour stands for, as 0x00BBGGRR.
COLORREF TranslateOleColor(int32_t oleColor);

// The cursor's display count: the cursor shows while it is 0 or more. Returns the new count.
int ShowCursor(bool show);
int CursorDisplayCount();

// Modal message boxes. The display backend installs a presenter; without one (tests), the
// calls are recorded and answered with IDOK.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr int IDOK = 1;
struct MessageBoxCall {
    std::string text, caption;
    uint32_t flags;
};
using MessageBoxPresenter = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);
int MessageBox(HWND owner, const std::string& text, const std::string& caption, uint32_t flags);
// The calls recorded while no presenter is set, oldest first, and a way to forget them.
std::vector<MessageBoxCall> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

}  // namespace user
