// Memory, executable memory and look-ups of the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime/handles.h"

namespace kernel {

// Global memory blocks.
inline constexpr uint32_t GMEM_MOVEABLE = 0x2;
HGLOBAL GlobalAlloc(uint32_t flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
bool GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // 0 on success
std::size_t GlobalSize(HGLOBAL block);
void RtlMoveMemory(void* dst, const void* src, std::size_t bytes);
void RtlFillMemory(void* dst, std::size_t bytes, uint8_t fill);

// Executable memory. Memory is never writable and executable at once: commit it read-write,
// write the code, then VirtualProtect it to execute-read.
inline constexpr uint32_t MEM_COMMIT = 0x1000;
inline constexpr uint32_t MEM_RESERVE = 0x2000;
inline constexpr uint32_t MEM_RELEASE = 0x8000;
inline constexpr uint32_t PAGE_READWRITE = 0x04;
inline constexpr uint32_t PAGE_EXECUTE_READ = 0x20;
void* VirtualAlloc(void* address, std::size_t bytes, uint32_t type, uint32_t protect);
bool VirtualProtect(void* address, std::size_t bytes, uint32_t protect, uint32_t* oldProtect);
bool VirtualFree(void* address, std::size_t bytes, uint32_t type);

// True when address does not lie in an executable mapping of the process.
bool IsBadCodePtr(const void* address);

// Modules and exports known to the layer: "kernel32" exports "IsBadCodePtr". An unknown
// module gives 0.
HMODULE GetModuleHandleA(const std::string& name);
void* GetProcAddress(HMODULE module, const std::string& name);

}  // namespace kernel
