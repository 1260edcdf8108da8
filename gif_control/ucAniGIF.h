// ucAniGIF: the animated-GIF player control.
//
// One class on the host's user-control object (rt::UserControlHost). It parses a whole GIF
// file held in GIFBuffer, decodes every frame once into colour indices in an 8-bit frame
// strip, draws the current frame into the control's area (scaled, mirrored, offset, opaque
// or transparent, with the GIF's disposal methods composed on a canvas), animates on a
// window timer reached through a machine-code callback thunk, and keeps its settings in the
// host's property bags.
//
// Naming: fields and private procedures carry the names of the control's design; accessors
// are get_X (read), put_X (write) and putref_X (object write). Every member runs on the
// user-interface thread; nothing is locked.
//
// The implementation is split by concern: parser.cpp, load_pipeline.cpp, frame_strip.cpp,
// layout.cpp, renderer.cpp, playback.cpp, callback_thunk.cpp, pass_through.cpp,
// persistence.cpp, sources.cpp, color_tables.cpp, mirroring.cpp, encoder.cpp; the member
// table and events are in member_table.cpp and construction in lifecycle.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gif_control/codes.h"
#include "gif_control/dib_view.h"
#include "gif_control/records.h"
#include "platform/ole/picture.h"
#include "platform/runtime/array.h"
#include "platform/runtime/basic_types.h"
#include "platform/runtime/handles.h"
#include "platform/runtime/usercontrol_host.h"
#include "platform/runtime/variant.h"

namespace anigif {

using rt::Bool16;

inline constexpr const char* kClassName = "ucAniGIF";

// Events, by number; the number is also the event's dispatch id.
enum EventNumber : int32_t {
    kEventClick = 1,
    kEventMouseDown = 2,
    kEventMouseUp = 3,
    kEventMouseMove = 4,
    kEventLoopsEnded = 5,
    kEventFrameChanged = 6,
    kEventRemoteLoadComplete = 7,
    kEventRemoteLoadFailure = 8,
};

class ucAniGIF;

// Late binding: one entry per accessor of the public interface, in its fixed order.
enum class AccessorKind { Write, ObjectWrite, Read, Method };
enum class ParamMode { ByValue, ByRef };

struct MemberInfo {
    const char* name;
    AccessorKind kind;
    std::vector<ParamMode> params;
    int32_t dispId;
    const char* description;  // nullptr where the accessor stores none
    // Calls the accessor with args (by-reference arguments are written back).
    rt::Variant (*invoke)(ucAniGIF&, std::span<rt::Variant> args);
    // The property page a design environment shows for the property; nullptr for none.
    const char* propertyPage = nullptr;
};

struct EventInfo {
    int32_t number;
    const char* name;
    std::vector<ParamMode> params;
    const char* description;
};

// The class's method table: every method's code address in the class's order (public
// members, handled host events, private procedures), AnimationTimerProc last, then a null
// slot that ends the table. The callback thunk takes its target from here.
struct MethodSlot {
    const char* name;
    const void* code;
};

// What the callback thunk calls: the instance, the timer procedure's four arguments and the
// address of the result slot.
using TimerMethodEntry = void (*)(ucAniGIF* self, uintptr_t hwnd, uintptr_t uMsg, uintptr_t idEvent, uintptr_t dwTime,
                                  int32_t* result);

class ucAniGIF : public rt::UserControlEvents {
public:
    explicit ucAniGIF(rt::UserControlHost& host);
    ucAniGIF(const ucAniGIF&) = delete;
    ucAniGIF& operator=(const ucAniGIF&) = delete;
    // The host runs UserControl_Terminate before it destroys the instance; destruction
    // alone releases nothing the platform holds.
    ~ucAniGIF() override = default;

    // ---- Public interface, in its fixed order ----
    void put_AnimatedGIF(rt::ObjectRef& aGif);
    void putref_AnimatedGIF(rt::ObjectRef& aGif);
    rt::ObjectRef get_AnimatedGIF();
    int32_t get_CurrentFrame();
    void put_AutoSize(Bool16 newValue);
    Bool16 get_AutoSize();
    void put_Enabled(Bool16& Enable);
    Bool16 get_Enabled();
    void put_FrameCount(int32_t& nrFrames);
    int32_t get_FrameCount();
    int32_t get_ActualWidth();
    int32_t get_ActualHeight();
    void put_Stretch(int32_t& newScale);
    int32_t get_Stretch();
    void put_MinFrameDelay(int32_t Delay);
    int32_t get_MinFrameDelay();
    void put_Loops(int32_t& Count);
    int32_t get_Loops();
    int32_t get_LoopsRemaining();
    void put_Mirrored(int32_t& MirrorStyle);
    int32_t get_Mirrored();
    void put_Action(int32_t& Act);
    int32_t get_Action();
    void put_DelayAnimation(int32_t& Mode);
    int32_t get_DelayAnimation();
    void put_MouseIcon(rt::ObjectRef& MousePic);
    void putref_MouseIcon(rt::ObjectRef& MousePic);
    rt::ObjectRef get_MouseIcon();
    void put_MousePointer(int32_t& Pointer);
    int32_t get_MousePointer();
    void put_OffsetX(int32_t& NewOffset);
    int32_t get_OffsetX();
    void put_OffsetY(int32_t& NewOffset);
    int32_t get_OffsetY();
    int32_t get_BackColor();
    void put_BackColor(int32_t Color);
    int32_t get_BackStyle();
    void put_BackStyle(int32_t newStyle);
    void put_SteppedDelay(int32_t newDelay);
    int32_t get_SteppedDelay();
    Bool16 LoadAnimatedGIF_File(std::string FileName);
    void LoadAnimatedGIF_Remote(std::string RemotePath);
    Bool16 LoadAnimatedGIF_Array(rt::ByteArray& Bytes);
    Bool16 GetPalette(int32_t FrameIndex, rt::Array<int32_t>& paletteEntries);
    Bool16 SetPalette(int32_t FrameIndex, rt::Array<int32_t>& paletteEntries);
    void Refresh();
    Bool16 CacheColorTables();
    Bool16 RestoreColorTables(Bool16& bReleaseCache);

    // ---- Host events handled, in the class's order ----
    void UserControl_AsyncReadComplete(rt::AsyncProperty& AsyncProp) override;
    void UserControl_AsyncReadProgress(rt::AsyncProperty& AsyncProp) override;
    void UserControl_Hide() override;
    void UserControl_HitTest(float X, float Y, int16_t& HitResult) override;
    void UserControl_Click() override;
    void UserControl_MouseDown(int16_t Button, int16_t Shift, float X, float Y) override;
    void UserControl_MouseMove(int16_t Button, int16_t Shift, float X, float Y) override;
    void UserControl_MouseUp(int16_t Button, int16_t Shift, float X, float Y) override;
    void UserControl_Paint() override;
    void UserControl_Initialize() override;
    void UserControl_Terminate() override;
    void UserControl_ReadProperties(rt::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(rt::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;

    // ---- Late binding ----
    static std::span<const MemberInfo> Members();
    static std::span<const EventInfo> Events();
    static std::span<const MethodSlot> MethodTable();
    // Calls the accessor of kind `kind` with dispatch id `dispId`. Raises error 438 for an
    // unknown pair.
    rt::Variant Invoke(int32_t dispId, AccessorKind kind, std::span<rt::Variant> args);

protected:
    // ---- Private procedures, in the class's order (AnimationTimerProc last) ----
    void CopyToGIFBuffer(const rt::ByteArray& SourceBytes, int32_t SourceIndex);
    // The pointer-sized value stored at Address. Given an array variable's address
    // (rt::Array::VariableAddress) it is the address of that array's descriptor, 0 while the
    // array holds no storage.
    static uintptr_t GetArrayPointer(const void* Address);
    int32_t BytesPerScanline(uint8_t BitsPerPixel, int32_t PixelWidth);
    int32_t LoadGIFFromBuffer();
    void ClearGIF();
    int32_t ParseGIF();
    friend struct GifStreamParser;  // the parser's block readers (parser.cpp)
    void SkipSubBlocks();
    uint8_t ReadByte();
    int32_t ReadWord();  // unsigned, 0-65535
    void ReadBytes(int32_t ByteCount);
    void ReadColorTable(int32_t TableSlot, int32_t SizeBits);
    Bool16 BuildFrameStrip(Bool16& FirstPass);
    friend struct FrameStripBuilder;  // the build's passes and steps (frame_strip.cpp)
    friend struct FramePainter;       // the renderer's drawing steps (renderer.cpp)
    Bool16 PaintFrame(int32_t FrameIndex, HDC hDC);
    void BlitFrame(int32_t Frame, HDC hDC, Bool16 Scaled, const DestRect& Rect);
    void UpdateCanvas(int32_t FrameIndex, Bool16 After, std::vector<uint8_t>& MaskSave,
                      std::vector<uint8_t>& ImageSave);
    void MirrorFrames(int32_t OldStyle, Bool16 FirstOnly, Bool16 IncludeCanvas);
    // Views of the frame strip (its own size, as the strip's DIB reports it; an empty view
    // while there is no 8-bit strip), of the canvas and of the mask (the GIF's size).
    DibView StripView();
    DibView CanvasView();
    DibView MaskView();
    void CalcScaleFactors(int32_t& WantWidth, int32_t& WantHeight);
    ole::PictureRef PictureFromBytes(const rt::ByteArray& Bytes, int32_t ByteCount);
    // The frame as a new picture of the platform's loader: its indices from the strip in a
    // one-frame GIF89a with its colour table now; none when anything fails.
    rt::ObjectRef FrameToPicture(int32_t FrameIndex);
    // Its work: writes the frame's one-frame GIF into Stream (0-based, at least as long as
    // the stream) and returns the stream's length; 0 for a frame the strip cannot give.
    int32_t EncodeFrame(int32_t FrameIndex, rt::ByteArray& Stream);
    // True when every character of the text lies in U+0000 to U+00FF (one byte in the ANSI
    // code page of the desktop platform), also for an empty text.
    static Bool16 IsSingleByteText(const std::string& InputText);
    Bool16 CreateCanvasDIBs(Bool16 WithMask);
    Bool16 IsUserMode();
    Bool16 SetAnimationTimer(Bool16 StartTimer, Bool16 Deferred);
    uintptr_t cb_Callback(int32_t nFromEnd, int32_t nArgs, int32_t nThunkNo, ucAniGIF* oTarget, Bool16 bDesignCheck);
    uintptr_t FindCallbackAddress(ucAniGIF* oTarget, int32_t nFromEnd);
    void FindMethodTableStart(const MethodSlot* Address, const MethodSlot*& FoundSlot, Bool16& Found);
    void FreeCallbackThunk();
    // The array loader's work on the array variable at ArrayVariable, whose descriptor it
    // reads as the platform lays it out (rt::ArrayDescriptor).
    Bool16 LoadArrayDescribedAt(const void* ArrayVariable);
    int32_t AnimationTimerProc(HWND hwnd, uint32_t uMsg, uintptr_t idEvent, uint32_t dwTime);

    // What the thunk calls: AnimationTimerProc on self, the result into *result. Nothing
    // thrown inside may leave it, since the caller is machine code.
    static void AnimationTimerProcEntry(ucAniGIF* self, uintptr_t hwnd, uintptr_t uMsg, uintptr_t idEvent,
                                        uintptr_t dwTime, int32_t* result);

    // Event raisers: each runs the host's handlers before it returns.
    void RaiseFrameChanged(int32_t FrameIndex, Bool16 viaTimer);
    void RaiseLoopsEnded();
    void RaiseClick();
    void RaiseMouseEvent(EventNumber number, int16_t Button, int16_t Shift, float X, float Y);
    void RaiseRemoteLoadComplete(float gifWidth, float gifHeight, Bool16& Cancel);
    void RaiseRemoteLoadFailure();

    // The timer ids of this instance: its address for the frame timer, the negation for the
    // deferred-build timer.
    intptr_t FrameTimerId() const { return reinterpret_cast<intptr_t>(this); }
    intptr_t DeferredTimerId() const { return -reinterpret_cast<intptr_t>(this); }
    // Loops as LoopsRemaining can hold them: a GIF may ask for up to 65535 loops, and beyond
    // 32767 the animation plays 32767 of them rather than failing to start.
    int16_t LoopsToPlay() const;
    // The Action write. A stop or restart refills LoopsRemaining from Loops, which beyond 16
    // bits overflows (error 6 to a caller that writes Action); a write-back of the control's
    // own (Stretch restoring a stopped state) refills with LoopsToPlay instead, so that the
    // change it makes finishes, repaint included.
    void ApplyAction(int32_t Act, bool ownWriteBack);

    // ---- Instance fields, in the order of declaration ----
    rt::UserControlHost& UserControl;

    uintptr_t ThunkMemory = 0;  // the callback thunk's block, 0 = none
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    int32_t BackStyle = kBackStyleTransparent;  // the control's own
    int16_t MinFrameDelay = 0;                  // ms; kDefaultMinFrameDelay after Initialize
    int16_t LoopsRemaining = 0;
    int32_t Action = kActionStop;              // stopped, playing or paused
    int32_t StretchMode = kStretchActualSize;  // the Stretch mode with kAutoSizeBit
    int32_t CurrentFrame = 0;                  // 1-based; 0 = nothing loaded
    int32_t DelayAnimation = kBuildAtOnce;
    int32_t Mirrored = kMirrorNone;  // the mirror style bits, and kFrameOneMark
    int32_t SteppedDelay = 0;        // ms, 0 = off
    Bool16 IsWindowed;

    // The frame strip.
    HDC IndexedDC = 0;
    HBITMAP IndexedDIB = 0;
    uint8_t* IndexedBits = nullptr;
    HBITMAP IndexedOldBitmap = 0;
    // The canvas and its mask.
    HDC CanvasDC = 0;
    HBITMAP CanvasDIB = 0;
    uint8_t* CanvasBits = nullptr;
    HBITMAP CanvasOldBitmap = 0;
    HBITMAP MaskDIB = 0;
    uint8_t* MaskBits = nullptr;

    GifHeader Header;               // overall size, loop count, scale factors
    rt::Array<FrameRecord> Frames;  // 1-based; upper bound = frame count
    // The live colour tables. ColorTableCount counts local tables while parsing;
    // LoadedTableSlot is the slot whose colours are loaded into the strip (-1 = none).
    int32_t ColorTableCount = 0;
    int32_t LoadedTableSlot = 0;
    rt::Array<int32_t> ColorTables;     // (0 to 256, 0 to slots); entry 256 = colour count
    rt::Array<int32_t> MaskPalette;     // 0 to 255, all black but during one table load
    rt::Array<ImageBlock> ImageBlocks;  // 1-based
    rt::ByteArray Scratch;              // the parser's read buffer, 0-based
    rt::ByteArray FrameGIF;             // the frame builder's one-frame GIF, for the loader (1-based)
    rt::Array<int32_t> Pow2;            // 2^0 to 2^8 while a GIF loads
    rt::ByteArray GIFBuffer;            // the whole GIF file, 1-based
    ColorTableSet Cached;               // kept by CacheColorTables; count 1 while held
    HWND TimerHwnd = 0;
    intptr_t TimerID = 0;           // armed timer: FrameTimerId, DeferredTimerId, 0 = none
    int32_t ParseCursor = 0;        // 1-based position of the next byte while parsing
    uintptr_t CallbackAddress = 0;  // the thunk's entry handed to SetTimer, 0 = not built
};

}  // namespace anigif
