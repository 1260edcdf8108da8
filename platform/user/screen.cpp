// The screen DC, rectangle fills, system colours, the cursor's display count and message
// boxes.
#include <array>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace user {
namespace {

// The default desktop scheme, as COLORREF (0x00BBGGRR), by system colour index.
constexpr std::array<COLORREF, 31> kSysColors = {
    0xC8C8C8,  //  0 scroll bar
    0x000000,  //  1 desktop background
    0xD1B499,  //  2 active caption
    0xDBCDBF,  //  3 inactive caption
    0xF0F0F0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x000000,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0x000000,  //  9 caption text
    0xB4B4B4,  // 10 active border
    0xFCF7F4,  // 11 inactive border
    0xABABAB,  // 12 application workspace
    0xFF9933,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3-D dark shadow
    0xE3E3E3,  // 22 3-D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
    0x000000,  // 25 (unused)
    0xCC6600,  // 26 hot-tracked item
    0xEAD1B9,  // 27 active caption gradient
    0xF2E4D7,  // 28 inactive caption gradient
    0xFF9933,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

int gCursorCount = 0;
MessageBoxPresenter gPresenter;
std::vector<MessageBoxCall> gRecorded;

}  // namespace

HDC GetDC(HWND window) { return window == 0 ? gdi::CreateScreenDC() : 0; }

int ReleaseDC(HWND window, HDC dc) { return window == 0 && gdi::ReleaseScreenDC(dc) ? 1 : 0; }

bool FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return rect && gdi::FillRectWithBrush(dc, *rect, brush); }

bool SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect) return false;
    *rect = RECT{left, top, right, bottom};
    return true;
}

COLORREF GetSysColor(int index) {
    return index >= 0 && index < int(kSysColors.size()) ? kSysColors[std::size_t(index)] : 0;
}

COLORREF TranslateOleColor(int32_t oleColor) {
    return IsOleSysColor(oleColor) ? GetSysColor(int(uint32_t(oleColor) & 0xFF)) : COLORREF(oleColor);
}

int ShowCursor(bool show) { return gCursorCount += show ? 1 : -1; }
int CursorDisplayCount() { return gCursorCount; }

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { gPresenter = std::move(presenter); }

int MessageBox(HWND, const std::string& text, const std::string& caption, uint32_t flags) {
    MessageBoxCall call{text, caption, flags};
    if (gPresenter) return gPresenter(call);
    gRecorded.push_back(std::move(call));
    return IDOK;
}

std::vector<MessageBoxCall> RecordedMessageBoxes() { return gRecorded; }
void ClearRecordedMessageBoxes() { gRecorded.clear(); }

}  // namespace user
