// The timer callback thunk: a small block of machine code, one per instance, whose entry is
// handed to SetTimer. A window timer calls a plain four-argument function; the thunk turns
// that call into AnimationTimerProc on the instance that built it.
//
// Block layout (64-bit words): 0 the instance, 1 the method's code, 2 the design
// environment's run-mode query or 0, 3 the code-pointer check; the code follows at byte 32.
// The block is written while read-write and only then made execute-read, so it is never
// writable and executable at once.
//
// A tick may release the very block it runs through (a FrameChanged or LoopsEnded handler
// that loads another GIF or tears the control down). The thunk's own code still has to run
// after the method returns, so such a block is retired and unmapped only once no tick runs
// through it any more.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/kernel/kernel.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"

#if defined(__x86_64__) && !defined(QUORL_PORTABLE_THUNK)
#define ANIGIF_MACHINE_THUNK 1
#else
#define ANIGIF_MACHINE_THUNK 0
#endif

namespace anigif {

namespace {

constexpr const char* kDesignModule = "ide_runtime";
constexpr const char* kDesignRunMode = "RunMode";
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kBlockBytes = 160;  // header and trampoline, with room to spare
constexpr int kMaxArgs = 4;               // instance + arguments + result slot fit the six argument registers
constexpr int kMaxWalk = 256;             // slots walked at most
constexpr int kProbeSlots = 8;

using IsBadCodePtrFn = int32_t (*)(const void*);
using RunModeFn = int32_t (*)();

struct BlockHeader {
    uint64_t instance;
    uint64_t method;
    uint64_t runMode;
    uint64_t isBadCodePtr;
};
static_assert(sizeof(BlockHeader) == kHeaderBytes);

void ShowCallbackError(const char* text) {
    user::MessageBox(0, text, std::string("Error in ") + kClassName + ".cb_Callback", user::MB_OK | user::MB_ICONERROR);
}

bool CodeIsBad(const void* code) {
    static const auto check =
        reinterpret_cast<IsBadCodePtrFn>(kernel::GetProcAddress(kernel::GetModuleHandleA("kernel32"), "IsBadCodePtr"));
    return code == nullptr || check == nullptr || check(code) != 0;
}

// ---- Blocks that a running tick may still be inside ----

struct BlockLedger {
    std::map<uintptr_t, int> active;  // block -> ticks running through it
    std::vector<uintptr_t> retired;   // released by their owner while a tick ran through them
};

BlockLedger& Ledger() {
    static BlockLedger ledger;
    return ledger;
}

void ReleaseRetiredBlocks() {
    BlockLedger& l = Ledger();
    std::erase_if(l.retired, [&](uintptr_t block) {
        if (l.active.count(block)) return false;
        return kernel::VirtualFree(reinterpret_cast<void*>(block), 0, kernel::MEM_RELEASE);
    });
}

// Marks a block busy for the length of one tick.
class TickThroughBlock {
public:
    explicit TickThroughBlock(uintptr_t block) : block_(block) {
        if (block_) ++Ledger().active[block_];
    }
    ~TickThroughBlock() {
        if (!block_) return;
        auto& active = Ledger().active;
        if (--active[block_] == 0) active.erase(block_);
    }
    TickThroughBlock(const TickThroughBlock&) = delete;
    TickThroughBlock& operator=(const TickThroughBlock&) = delete;

private:
    uintptr_t block_;
};

#if ANIGIF_MACHINE_THUNK

// ---- x86-64 trampoline (System V) ----
//
// Entered with the timer's arguments in rdi, rsi, rdx, rcx. It keeps rbx (callee-saved) and a
// frame of 48 bytes: the arguments at [rsp+0..31], the 32-bit result slot at [rsp+32]; the
// stack is 16-byte aligned at every call. Then:
//   rbx = block; result = 0
//   if IsBadCodePtr(method) != 0: skip
//   if runMode != 0 and runMode() != 1: skip
//   method(instance, arguments..., &result)
//   return result
class CodeWriter {
public:
    enum Reg : uint8_t { RAX = 0, RCX = 1, RDX = 2, RBX = 3, RSP = 4, RSI = 6, RDI = 7, R8 = 8, R9 = 9 };

    void Bytes(std::initializer_list<uint8_t> b) { code_.insert(code_.end(), b); }
    // mov [rsp+disp], reg / mov reg, [rsp+disp] / lea reg, [rsp+disp] (64-bit)
    void StackOp(uint8_t opcode, Reg reg, uint8_t disp) {
        Bytes({uint8_t(0x48 | (reg >= 8 ? 4 : 0)), opcode, uint8_t(0x44 | ((reg & 7) << 3)), 0x24, disp});
    }
    // jcc rel8, patched by Bind.
    std::size_t Jump(uint8_t opcode) {
        Bytes({opcode, 0});
        return code_.size() - 1;
    }
    void Bind(std::size_t jumpOperand) { code_[jumpOperand] = uint8_t(code_.size() - (jumpOperand + 1)); }
    // Overwrites the last four bytes written with a 32-bit displacement.
    void PatchLast32(int32_t value) { std::memcpy(code_.data() + code_.size() - 4, &value, 4); }
    std::size_t Size() const { return code_.size(); }
    const std::vector<uint8_t>& Code() const { return code_; }

private:
    std::vector<uint8_t> code_;
};

constexpr uint8_t kMovStore = 0x89, kMovLoad = 0x8B, kLea = 0x8D;
constexpr uint8_t kJnz = 0x75, kJz = 0x74;

std::vector<uint8_t> TrampolineCode(int nArgs) {
    using R = CodeWriter::Reg;
    const R argRegs[] = {R::RDI, R::RSI, R::RDX, R::RCX, R::R8, R::R9};
    CodeWriter w;
    w.Bytes({0x53});                          // push rbx
    w.Bytes({0x48, 0x83, 0xEC, 0x30});        // sub rsp, 48
    w.Bytes({0x48, 0x8D, 0x1D, 0, 0, 0, 0});  // lea rbx, [rip - (32 + 12)]: the block
    w.PatchLast32(-int32_t(kHeaderBytes + w.Size()));
    for (int i = 0; i < nArgs; ++i) w.StackOp(kMovStore, argRegs[i], uint8_t(8 * i));
    w.Bytes({0xC7, 0x44, 0x24, 0x20, 0, 0, 0, 0});  // mov dword [rsp+32], 0
    w.Bytes({0x48, 0x8B, 0x7B, 0x08});              // mov rdi, [rbx+8]
    w.Bytes({0xFF, 0x53, 0x18});                    // call [rbx+24]
    w.Bytes({0x85, 0xC0});                          // test eax, eax
    std::size_t skipBad = w.Jump(kJnz);
    w.Bytes({0x48, 0x8B, 0x43, 0x10});  // mov rax, [rbx+16]
    w.Bytes({0x48, 0x85, 0xC0});        // test rax, rax
    std::size_t noQuery = w.Jump(kJz);
    w.Bytes({0xFF, 0xD0});        // call rax
    w.Bytes({0x83, 0xF8, 0x01});  // cmp eax, 1
    std::size_t notRunning = w.Jump(kJnz);
    w.Bind(noQuery);
    w.Bytes({0x48, 0x8B, 0x3B});  // mov rdi, [rbx]
    for (int i = 0; i < nArgs; ++i) w.StackOp(kMovLoad, argRegs[i + 1], uint8_t(8 * i));
    w.StackOp(kLea, argRegs[nArgs + 1], 0x20);  // the result slot's address
    w.Bytes({0xFF, 0x53, 0x08});                // call [rbx+8]
    w.Bind(skipBad);
    w.Bind(notRunning);
    w.Bytes({0x8B, 0x44, 0x24, 0x20});  // mov eax, [rsp+32]
    w.Bytes({0x48, 0x83, 0xC4, 0x30});  // add rsp, 48
    w.Bytes({0x5B, 0xC3});              // pop rbx; ret
    return w.Code();
}

// The entry handed to SetTimer.
uintptr_t EntryOf(uintptr_t block) { return block + kHeaderBytes; }
void ForgetEntry(uintptr_t) {}

#else

// ---- Portable form: no generated code ----
//
// The entry is one shared procedure; the timer id (the instance's address or its negation)
// names the block through a small table.
std::map<uintptr_t, uintptr_t>& BlocksByTimerId() {
    static std::map<uintptr_t, uintptr_t> table;
    return table;
}

void PortableTimerEntry(HWND hwnd, uint32_t uMsg, uintptr_t idEvent, uint32_t dwTime) {
    auto it = BlocksByTimerId().find(idEvent);
    if (it == BlocksByTimerId().end()) return;
    const auto* header = reinterpret_cast<const BlockHeader*>(it->second);
    const auto* method = reinterpret_cast<const void*>(header->method);
    if (CodeIsBad(method)) return;
    if (header->runMode && reinterpret_cast<RunModeFn>(header->runMode)() != 1) return;
    int32_t result = 0;
    reinterpret_cast<TimerMethodEntry>(header->method)(reinterpret_cast<ucAniGIF*>(header->instance), hwnd, uMsg,
                                                       idEvent, dwTime, &result);
}

uintptr_t EntryOf(uintptr_t block) {
    auto instance = uintptr_t(reinterpret_cast<const BlockHeader*>(block)->instance);
    BlocksByTimerId()[instance] = block;
    BlocksByTimerId()[uintptr_t(0) - instance] = block;
    return reinterpret_cast<uintptr_t>(&PortableTimerEntry);
}

void ForgetEntry(uintptr_t block) {
    std::erase_if(BlocksByTimerId(), [block](const auto& e) { return e.second == block; });
}

#endif

uintptr_t RunModeQuery() {
    HMODULE module = kernel::GetModuleHandleA(kDesignModule);
    return module ? reinterpret_cast<uintptr_t>(kernel::GetProcAddress(module, kDesignRunMode)) : 0;
}

// Writes the block while it is read-write, then turns it execute-read. 0 on any failure.
uintptr_t WriteBlock(const BlockHeader& header, int nArgs) {
    void* mem =
        kernel::VirtualAlloc(nullptr, kBlockBytes, kernel::MEM_COMMIT | kernel::MEM_RESERVE, kernel::PAGE_READWRITE);
    if (!mem) return 0;
    std::array<uint8_t, kBlockBytes> image{};
    std::memcpy(image.data(), &header, sizeof header);
#if ANIGIF_MACHINE_THUNK
    std::vector<uint8_t> code = TrampolineCode(nArgs);
    if (code.size() > kBlockBytes - kHeaderBytes) {
        kernel::VirtualFree(mem, 0, kernel::MEM_RELEASE);
        return 0;
    }
    std::copy(code.begin(), code.end(), image.begin() + kHeaderBytes);
#else
    (void)nArgs;
#endif
    kernel::RtlMoveMemory(mem, image.data(), image.size());
    uint32_t old = 0;
    if (!kernel::VirtualProtect(mem, kBlockBytes, kernel::PAGE_EXECUTE_READ, &old)) {
        kernel::VirtualFree(mem, 0, kernel::MEM_RELEASE);
        return 0;
    }
    return reinterpret_cast<uintptr_t>(mem);
}

}  // namespace

uintptr_t ucAniGIF::cb_Callback(int32_t nFromEnd, int32_t nArgs, int32_t nThunkNo, ucAniGIF* oTarget,
                                Bool16 bDesignCheck) {
    ReleaseRetiredBlocks();
    if (nThunkNo != 0) {
        ShowCallbackError("nThunkNo doesn't exist.");
        return 0;
    }
    if (ThunkMemory != 0) return 0;
    ucAniGIF* target = oTarget ? oTarget : this;
    uintptr_t method = FindCallbackAddress(target, nFromEnd);
    if (method == 0) {
        ShowCallbackError("Callback address not found.");
        return 0;
    }
    auto isBad =
        reinterpret_cast<uintptr_t>(kernel::GetProcAddress(kernel::GetModuleHandleA("kernel32"), "IsBadCodePtr"));
    if (isBad == 0 || nArgs < 0 || nArgs > kMaxArgs) return 0;
    BlockHeader header{reinterpret_cast<uintptr_t>(target), method, bDesignCheck ? RunModeQuery() : 0, isBad};
    ThunkMemory = WriteBlock(header, nArgs);
    return ThunkMemory ? EntryOf(ThunkMemory) : 0;
}

uintptr_t ucAniGIF::FindCallbackAddress(ucAniGIF*, int32_t nFromEnd) {
    // Every instance shares the class's one method table.
    std::span<const MethodSlot> table = MethodTable();
    const MethodSlot* found = nullptr;
    Bool16 ok = false;
    FindMethodTableStart(table.data(), found, ok);
    if (!ok) return 0;
    const MethodSlot* end = table.data() + table.size();
    // The walk looks at up to kMaxWalk slots after the one that opened the run; a run that
    // is still going after them has no end that can be trusted.
    const MethodSlot* stop = nullptr;
    for (const MethodSlot* slot = found + 1; slot < end && slot <= found + kMaxWalk; ++slot) {
        if (CodeIsBad(slot->code)) {
            stop = slot;
            break;
        }
    }
    if (!stop || nFromEnd < 1 || nFromEnd > stop - found) return 0;
    return reinterpret_cast<uintptr_t>((stop - nFromEnd)->code);
}

void ucAniGIF::FindMethodTableStart(const MethodSlot* Address, const MethodSlot*& FoundSlot, Bool16& Found) {
    Found = false;
    std::span<const MethodSlot> table = MethodTable();
    const MethodSlot* end = table.data() + table.size();
    if (Address < table.data() || Address >= end) return;
    for (const MethodSlot* slot = Address; slot < end && slot < Address + kProbeSlots; ++slot) {
        if (!CodeIsBad(slot->code)) {
            FoundSlot = slot;
            Found = true;
            return;
        }
    }
}

void ucAniGIF::FreeCallbackThunk() {
    ReleaseRetiredBlocks();
    if (ThunkMemory == 0) return;
    if (Ledger().active.count(ThunkMemory)) {
        // A tick is still inside this block: it goes when that tick has left it.
        ForgetEntry(ThunkMemory);
        Ledger().retired.push_back(ThunkMemory);
        ThunkMemory = 0;
        return;
    }
    if (kernel::VirtualFree(reinterpret_cast<void*>(ThunkMemory), 0, kernel::MEM_RELEASE)) {
        ForgetEntry(ThunkMemory);
        ThunkMemory = 0;
    }
}

void ucAniGIF::AnimationTimerProcEntry(ucAniGIF* self, uintptr_t hwnd, uintptr_t uMsg, uintptr_t idEvent,
                                       uintptr_t dwTime, int32_t* result) {
    // The caller is machine code: nothing may be thrown past this point.
    *result = 0;
    TrapEverything([&] {
        ReleaseRetiredBlocks();
        TickThroughBlock busy(self->ThunkMemory);
        *result = self->AnimationTimerProc(HWND(hwnd), uint32_t(uMsg), idEvent, uint32_t(dwTime));
    });
}

}  // namespace anigif
