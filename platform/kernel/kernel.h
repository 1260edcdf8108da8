// Memory, executable memory and look-ups of the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime/handles.h"

namespace kernel {

// Global memory blocks, zero-filled, in a handle table. Calls on 0 or on a freed handle fail
// without effect. A block never moves, so a pointer from GlobalLock stays valid until the
// block is freed. A block of 0 bytes exists but GlobalLock gives nullptr for it.
inline constexpr uint32_t GMEM_MOVEABLE = 0x2;
HGLOBAL GlobalAlloc(uint32_t flags, std::size_t bytes);  // 0 when the memory cannot be had
void* GlobalLock(HGLOBAL block);
bool GlobalUnlock(HGLOBAL block);       // true while the block stays locked, false once unlocked
HGLOBAL GlobalFree(HGLOBAL block);      // 0 on success, the handle itself on failure
std::size_t GlobalSize(HGLOBAL block);  // 0 for a bad handle
void RtlMoveMemory(void* dst, const void* src, std::size_t bytes);
void RtlFillMemory(void* dst, std::size_t bytes, uint8_t fill);

// Executable memory. Memory is never writable and executable at once: commit it read-write,
// write the code, then VirtualProtect it to execute-read.
inline constexpr uint32_t MEM_COMMIT = 0x1000;
inline constexpr uint32_t MEM_RESERVE = 0x2000;
inline constexpr uint32_t MEM_RELEASE = 0x8000;
inline constexpr uint32_t PAGE_READWRITE = 0x04;
inline constexpr uint32_t PAGE_EXECUTE_READ = 0x20;
inline constexpr uint32_t PAGE_EXECUTE_READWRITE = 0x40;  // always refused
// VirtualAlloc takes no preferred address (nullptr), MEM_COMMIT (with or without
// MEM_RESERVE) and PAGE_READWRITE; anything else gives nullptr. VirtualProtect changes the
// pages of a range inside one block to PAGE_READWRITE or PAGE_EXECUTE_READ. VirtualFree
// releases a whole block: (its address, 0, MEM_RELEASE); anything else fails.
void* VirtualAlloc(void* address, std::size_t bytes, uint32_t type, uint32_t protect);
bool VirtualProtect(void* address, std::size_t bytes, uint32_t protect, uint32_t* oldProtect);
bool VirtualFree(void* address, std::size_t bytes, uint32_t type);

// True when address does not lie in an executable mapping of the process.
bool IsBadCodePtr(const void* address);

// Modules and exports known to the layer. Module names match without regard to case and
// with or without a ".dll" suffix; export names match exactly. "kernel32" exports
// "IsBadCodePtr", a plain function int32_t(const void*) that returns non-zero for a bad
// pointer (machine code calls it). An unknown module gives 0, an unknown export nullptr.
HMODULE GetModuleHandleA(const std::string& name);
void* GetProcAddress(HMODULE module, const std::string& name);

// Makes a module and its export known, as if the module were loaded into the process (tests
// stand in a design environment this way). "kernel32" is built in and cannot be changed.
void RegisterModuleExport(const std::string& module, const std::string& name, void* address);
// Forgets a registered module: its handle and its exports stop being found.
void UnregisterModule(const std::string& module);

}  // namespace kernel
