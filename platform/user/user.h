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
// The standard table of system colours, as 0x00BBGGRR; index 15 is the button face.
COLORREF GetSysColor(int index);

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
