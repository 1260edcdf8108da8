// Device contexts, DIB sections, brushes and blits: the 2-D graphics API the control draws
// with.
//
// Objects live in one handle table; a handle is a non-zero integer and 0 means none. Every
// call on handle 0, on a deleted handle or on a handle of the wrong kind fails without
// effect (returns 0 / false). DIB sections keep the platform's memory layout, because the
// control reads and writes their memory directly: rows bottom-up when the height is
// positive (top-down when negative), each row padded to a multiple of 4 bytes, 24-bit pixels
// as blue, green, red, 32-bit pixels as blue, green, red, unused, 1-bit pixels with the
// leftmost in the top bit, colour tables of RGBQUAD entries. Calls come from the one
// user-interface thread; the handle table is not locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/handles.h"

namespace gdi {

struct RGBQUAD {
    uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // positive: bottom-up
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;  // BI_RGB
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

struct RECT {
    int32_t left, top, right, bottom;
};
struct POINT {
    int32_t x, y;
};

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr int HALFTONE = 4;
inline constexpr int BLACKONWHITE = 1;  // the default stretch mode: nearest pixel
inline constexpr int COLORONCOLOR = 3;
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DOT = 2;

// The largest DIB section the layer makes: larger requests are refused with 0, as the
// platform refuses what it cannot allocate.
inline constexpr std::size_t kMaxDibBytes = std::size_t(1) << 30;

// Device contexts.
HDC CreateCompatibleDC(HDC reference);  // reference may be 0 or the screen DC
bool DeleteDC(HDC dc);
// Selects a bitmap or brush into a DC; returns what was selected before (0 on failure). A
// memory DC starts with a 1 x 1 monochrome stock bitmap selected.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
bool DeleteObject(HGDIOBJ object);  // refuses an object that is selected into a DC
HGDIOBJ GetStockObject(int which);

// A DIB section; *bits receives the pixel memory. usage must be DIB_RGB_COLORS; section and
// offset must be 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, uintptr_t section,
                         uint32_t offset);
// Replaces entries of the colour table of the DIB section selected into dc; returns how many
// were set.
uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const RGBQUAD* colors);
uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* colors);
// With bits == nullptr: fills info's header (and colour table) for the bitmap and returns
// non-zero. With bits: copies lines start..start+lines-1 in the format info asks for and
// returns how many were copied; scan lines count from the bottom row when info's height is
// positive (rows then land bottom-up in bits) and from the top when it is negative.
int GetDIBits(HDC dc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits, BITMAPINFO* info, uint32_t usage);

// Clipping: every drawing on a DC (blits, fills, outlines) changes only the pixels inside
// its clip rectangle and computes nothing for those outside. The rectangle is in the
// coordinates of the DC's surface and cut to whatever surface is selected; a new DC's clip
// is its whole surface, and rect == nullptr restores that.
bool SetClipRect(HDC dc, const RECT* rect);
// The clip rectangle cut to the DC's surface.
bool GetClipBox(HDC dc, RECT* rect);
// What a host learns about a paint: the rectangle (empty when there is none) that drawings
// on dc since the last ResetOpaqueArea wrote in full without reading what was there:
// SRCCOPY blits and brush fills. Other drawings leave it as it is, since what they read
// there was written by the paint itself. A host that knows a control's paint will cover
// its area need not draw what lies under it.
bool ResetOpaqueArea(HDC dc);
bool GetOpaqueArea(HDC dc, RECT* area);

// Blits. Formats 1, 8, 24 and 32 bits per pixel in any pairing; an 8-bit source maps
// through its colour table, a 1-bit source through its two colours. From an 8, 24 or 32-bit
// source into a 1-bit target, pixels of the source DC's background colour become 1 and all
// others 0 (StretchDIBits, which has no source DC, takes the target's); into an 8-bit
// target, and from a 1-bit source into a 1-bit target, a colour becomes the index of the
// nearest entry of the target's table. Negative source extents mirror. Source and target
// may be one DC.
bool BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, uint32_t rop);
bool StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy, uint32_t rop);
// Draws device-independent pixels (bits laid out as info describes, rows bottom-up for a
// positive height) onto dst, as StretchBlt would from a DIB section holding them.
int StretchDIBits(HDC dst, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy, const void* bits,
                  const BITMAPINFO* info, uint32_t usage, uint32_t rop);
// BitBlt with SRCCOPY from an 8-bit source, except that target pixels under source pixels
// holding transparentIndex keep what they hold: one pass where a mask ANDed on and colours
// ORed on (the transparent entry black) would take two. From a source of another format it
// is BitBlt with SRCCOPY.
bool TransparentIndexBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, uint8_t transparentIndex);
int SetStretchBltMode(HDC dc, int mode);  // returns the previous mode, 0 on failure
int GetStretchBltMode(HDC dc);
bool SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
// The background colour of a DC, white when it is made: what a blit from it into a 1-bit
// target turns into 1. Both return the colour the DC had, CLR_INVALID when dc is not a DC.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);

HBRUSH CreateSolidBrush(COLORREF color);
// Draws an outline with the DC's pen (see SetPenStyle) from (left, top) to
// (right - 1, bottom - 1); the interior is not filled.
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
// The pen used by Rectangle: style PS_SOLID or PS_DOT, and its colour.
bool SetPen(HDC dc, int style, COLORREF color);

// Creates a DC that draws into caller-owned 32-bit memory (rows top-down, stride in bytes),
// clipped to width x height. This is how a host hands a control a device context onto part
// of a window's back buffer. The memory must outlive the DC.
HDC CreateDCOnMemory(uint32_t* pixels, int width, int height, std::ptrdiff_t strideBytes);

// For the windowing layer (user::GetDC, ReleaseDC, FillRect): the screen DC, a DC like a
// new memory DC that only ReleaseScreenDC frees, and a fill of a rectangle with a brush,
// clipped to the DC's surface.
HDC CreateScreenDC();
bool ReleaseScreenDC(HDC dc);
bool FillRectWithBrush(HDC dc, const RECT& rect, HBRUSH brush);

// The number of live objects in the handle table (DCs, bitmaps, brushes; stock objects are
// not counted), so tests can prove that everything is deleted.
std::size_t LiveObjectCount();
// The pixel memory that live DIB sections were given (stock objects aside), so tests can
// hold a load to its budget.
std::size_t LiveBitmapBytes();

}  // namespace gdi
