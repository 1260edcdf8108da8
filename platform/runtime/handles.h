// Handles of the platform's objects: non-zero integers, 0 = none.
#pragma once

#include <cstdint>

using HGDIOBJ = uintptr_t;
using HDC = uintptr_t;
using HBITMAP = uintptr_t;
using HBRUSH = uintptr_t;
using HWND = uintptr_t;
using HGLOBAL = uintptr_t;
using HMODULE = uintptr_t;
using HANDLE = uintptr_t;   // a kernel object such as an open file
using COLORREF = uint32_t;  // 0x00BBGGRR
