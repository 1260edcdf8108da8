// Files, memory, executable memory and look-ups of the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime/handles.h"

namespace kernel {

// Files, read-only, over POSIX. The narrow functions take a name in the platform's ANSI code
// page, which on this platform is UTF-8, so the name's bytes are the name on disk; the wide
// functions take UTF-16 and convert it to those bytes. A name holding a NUL character names
// no file (the platform's names end at the first NUL, so the rest would be dropped silently).
//
// Open files live in a handle table: a handle is neither 0 nor INVALID_HANDLE_VALUE, is
// never given out twice, and calls on a handle that is not open fail without effect.
// LiveFileHandleCount reports how many are open, so that tests prove every one is closed.
inline constexpr HANDLE INVALID_HANDLE_VALUE = ~HANDLE(0);
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr uint32_t INVALID_FILE_SIZE = 0xFFFFFFFF;
inline constexpr uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t GENERIC_READ = 0x80000000;
inline constexpr uint32_t FILE_SHARE_READ = 0x1;
inline constexpr uint32_t FILE_SHARE_WRITE = 0x2;
inline constexpr uint32_t FILE_SHARE_DELETE = 0x4;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;

// INVALID_FILE_ATTRIBUTES when nothing of that name can be looked at; else
// FILE_ATTRIBUTE_DIRECTORY for a directory, FILE_ATTRIBUTE_READONLY for an entry nobody may
// write, FILE_ATTRIBUTE_NORMAL when neither applies.
uint32_t GetFileAttributesA(const std::string& name);
uint32_t GetFileAttributesW(const std::u16string& name);
// Opens an existing regular file for reading: access GENERIC_READ, any share mode, no
// security attributes, OPEN_EXISTING, flags made only of the FILE_ATTRIBUTE_ bits above
// (they describe a file to create and change nothing for one that exists), no template.
// Anything else, a missing or unreadable file, a directory and any other kind of entry (a
// pipe, whose opening could block, a device) give INVALID_HANDLE_VALUE.
HANDLE CreateFileA(const std::string& name, uint32_t desiredAccess, uint32_t shareMode, const void* security,
                   uint32_t creationDisposition, uint32_t flagsAndAttributes, HANDLE templateFile);
HANDLE CreateFileW(const std::u16string& name, uint32_t desiredAccess, uint32_t shareMode, const void* security,
                   uint32_t creationDisposition, uint32_t flagsAndAttributes, HANDLE templateFile);
// The size's low 32 bits; its high 32 bits go to *sizeHigh when that is given.
// INVALID_FILE_SIZE for a handle that is not open (and *sizeHigh untouched).
uint32_t GetFileSize(HANDLE file, uint32_t* sizeHigh);
// Moves the file position by distance (with *distanceHigh as its high 32 bits when given)
// from FILE_BEGIN, FILE_CURRENT or FILE_END; returns the new position's low 32 bits and
// puts its high bits into *distanceHigh. INVALID_SET_FILE_POINTER for a bad handle, method
// or a position before the start.
uint32_t SetFilePointer(HANDLE file, int32_t distance, int32_t* distanceHigh, uint32_t moveMethod);
// Reads up to toRead bytes from the file position into buffer and counts them in *bytesRead
// (required; set to 0 first): fewer than asked at the end of the file, which is success.
// No overlapped reads: a non-null overlapped fails.
bool ReadFile(HANDLE file, void* buffer, uint32_t toRead, uint32_t* bytesRead, void* overlapped);
bool CloseHandle(HANDLE object);
std::size_t LiveFileHandleCount();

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
