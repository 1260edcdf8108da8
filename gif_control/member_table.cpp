// The public interface as data: the member table (late binding by dispatch id), the events,
// and the class's method table, which the callback thunk walks.
#include <array>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"

namespace anigif {

namespace {

using rt::Variant;
using V = ParamMode;
// These modes only describe the parameters: Invoke does not consult them. Whether a changed
// argument goes back to the caller is decided by the wrapper named in the same row, so the two
// must agree: ByRef with PutRef, ByVal with PutVal.
constexpr V ByVal = V::ByValue;
constexpr V ByRef = V::ByRef;

// Only declared, so a wrapper instantiated for a type without a specialization below fails to link
// instead of converting wrongly. The index is not checked against the span; each wrapper that
// reads arguments runs NeedArgs first for that reason. A failed conversion leaves through the rt
// error of the To function, before the member is called.
template <typename T> T Arg(std::span<Variant> a, std::size_t i);
template <> int32_t Arg<int32_t>(std::span<Variant> a, std::size_t i) { return rt::ToInt32(a[i]); }
template <> Bool16 Arg<Bool16>(std::span<Variant> a, std::size_t i) { return rt::ToBool(a[i]); }
template <> rt::ObjectRef Arg<rt::ObjectRef>(std::span<Variant> a, std::size_t i) { return rt::ToObject(a[i]); }
template <> std::string Arg<std::string>(std::span<Variant> a, std::size_t i) { return rt::ToText(a[i]); }
template <> rt::ByteArray Arg<rt::ByteArray>(std::span<Variant> a, std::size_t i) { return rt::ToBytes(a[i]); }
template <> rt::LongArray Arg<rt::LongArray>(std::span<Variant> a, std::size_t i) { return rt::ToLongs(a[i]); }
// Counterpart of Arg: packs a typed result or a changed argument into a Variant for the late-bound
// caller.
template <typename T> Variant Out(const T& v) { return Variant(v); }

// The count must match exactly; there are no optional arguments. It throws before any argument is
// converted and before the member runs, so a call with the wrong number of arguments leaves the
// control untouched.
void NeedArgs(std::span<Variant> a, std::size_t n) {
    if (a.size() != n)
        throw rt::RuntimeError(rt::kErrWrongArguments, kClassName,
                               "Wrong number of arguments or invalid property assignment");
}

// Write accessor or method of one by-reference argument.
template <typename T, void (ucAniGIF::*M)(T&)> Variant PutRef(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 1);
    // The member takes a T&, which cannot bind to the Variant itself, so it works on a converted
    // local.
    T v = Arg<T>(a, 0);
    (c.*M)(v);
    // Copies back whatever the member left in v. This happens also when the member did not change
    // it, so the caller's argument then holds the converted T. If the member throws, this line is
    // skipped and the argument keeps its old value.
    a[0] = Out(v);
    return rt::Empty{};
}
// The by-value counterpart of PutRef: the converted temporary goes straight to the member and
// nothing is written to a[0], so the caller's argument stays as it was passed.
template <typename T, void (ucAniGIF::*M)(T)> Variant PutVal(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 1);
    (c.*M)(Arg<T>(a, 0));
    return rt::Empty{};
}
// The accessor is a template argument rather than a stored member pointer, so every instantiation
// is a plain function with the one signature that a table row can hold.
template <typename R, R (ucAniGIF::*M)()> Variant Get(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 0);
    return Out((c.*M)());
}

// Refresh returns nothing, so Get, which needs a result to pack, cannot wrap it.
Variant CallRefresh(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 0);
    c.Refresh();
    return rt::Empty{};
}
Variant CallLoadFile(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 1);
    return c.LoadAnimatedGIF_File(Arg<std::string>(a, 0));
}
// Nothing is returned, since the load is reported later: the RemoteLoadComplete and
// RemoteLoadFailure events carry the outcome.
Variant CallLoadRemote(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 1);
    c.LoadAnimatedGIF_Remote(Arg<std::string>(a, 0));
    return rt::Empty{};
}
// Like PutRef, but with a result: r is held while the array goes back into a[0], whether the load
// succeeded or not.
Variant CallLoadArray(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 1);
    rt::ByteArray bytes = Arg<rt::ByteArray>(a, 0);
    Bool16 r = c.LoadAnimatedGIF_Array(bytes);
    a[0] = bytes;
    return r;
}
// One wrapper serves GetPalette and SetPalette, as both take a frame number and an array by
// reference.
template <Bool16 (ucAniGIF::*M)(int32_t, rt::Array<int32_t>&)> Variant CallPalette(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 2);
    // The array is converted before the frame number, so when both arguments are unusable the
    // caller sees the array's error.
    rt::LongArray entries = Arg<rt::LongArray>(a, 1);
    Bool16 r = (c.*M)(Arg<int32_t>(a, 0), entries);
    // This is how the entries read by GetPalette reach the caller, because entries is a local.
    // SetPalette shares the line, so its array is written back too.
    a[1] = entries;
    return r;
}
Variant CallCache(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 0);
    return c.CacheColorTables();
}
Variant CallRestore(ucAniGIF& c, std::span<Variant> a) {
    NeedArgs(a, 1);
    // The flag is by reference in the member table, hence the local and the copy back into a[0]
    // after the call.
    Bool16 release = Arg<Bool16>(a, 0);
    Bool16 r = c.RestoreColorTables(release);
    a[0] = release;
    return r;
}

// The standard OLE dispatch id for Enabled, by which a container recognises the property. The
// other ids in the table are the class's own.
constexpr int32_t kDispEnabled = -514;
using K = AccessorKind;
using C = ucAniGIF;

// One row per accessor. The rows of a property share its dispatch id and differ in kind, so each
// pair of id and kind must stay unique: Invoke takes the first match. AnimatedGIF, for instance,
// has three rows under 0x68030013. The help text sits on just one row of a property and is null on
// the others, so a reader of descriptions has to look through all of them. The list is built on
// first use and then stays fixed, and MethodTable starts with its rows in this order.
const std::vector<MemberInfo>& MemberList() {
    // clang-format off
    static const std::vector<MemberInfo> members = {
        {"AnimatedGIF", K::Write, {ByRef}, 0x68030013, "Returns/sets a graphic to be displayed in a control", &PutRef<rt::ObjectRef, &C::put_AnimatedGIF>, "StandardPicture"},
        {"AnimatedGIF", K::ObjectWrite, {ByRef}, 0x68030013, nullptr, &PutRef<rt::ObjectRef, &C::putref_AnimatedGIF>},
        {"AnimatedGIF", K::Read, {}, 0x68030013, nullptr, &Get<rt::ObjectRef, &C::get_AnimatedGIF>},
        {"CurrentFrame", K::Read, {}, 0x68030012, "Returns the current frame", &Get<int32_t, &C::get_CurrentFrame>},
        {"AutoSize", K::Write, {ByVal}, 0x68030011, "Resizes the control to the dimensions of the scaled image", &PutVal<Bool16, &C::put_AutoSize>},
        {"AutoSize", K::Read, {}, 0x68030011, nullptr, &Get<Bool16, &C::get_AutoSize>},
        {"Enabled", K::Write, {ByRef}, kDispEnabled, nullptr, &PutRef<Bool16, &C::put_Enabled>},
        {"Enabled", K::Read, {}, kDispEnabled, "Returns/sets a value that determines whether an object can respond to user-generated events", &Get<Bool16, &C::get_Enabled>},
        {"FrameCount", K::Write, {ByRef}, 0x68030010, "Returns the number of frames within the GIF", &PutRef<int32_t, &C::put_FrameCount>},
        {"FrameCount", K::Read, {}, 0x68030010, nullptr, &Get<int32_t, &C::get_FrameCount>},
        {"ActualWidth", K::Read, {}, 0x6803000F, "Original width of the overall GIF image", &Get<int32_t, &C::get_ActualWidth>},
        {"ActualHeight", K::Read, {}, 0x6803000E, "Original height of the overall GIF image", &Get<int32_t, &C::get_ActualHeight>},
        {"Stretch", K::Write, {ByRef}, 0x6803000D, "Returns/sets a value that determines whether a graphic resizes to fit the size of an Image control", &PutRef<int32_t, &C::put_Stretch>},
        {"Stretch", K::Read, {}, 0x6803000D, nullptr, &Get<int32_t, &C::get_Stretch>},
        {"MinFrameDelay", K::Write, {ByVal}, 0x6803000C, "The minimum number of milliseconds a frame will remain before it is replaced.", &PutVal<int32_t, &C::put_MinFrameDelay>},
        {"MinFrameDelay", K::Read, {}, 0x6803000C, nullptr, &Get<int32_t, &C::get_MinFrameDelay>},
        {"Loops", K::Write, {ByRef}, 0x6803000B, "The number of loops that will occur before animation stops. Zero will loop infintely", &PutRef<int32_t, &C::put_Loops>},
        {"Loops", K::Read, {}, 0x6803000B, nullptr, &Get<int32_t, &C::get_Loops>},
        {"LoopsRemaining", K::Read, {}, 0x6803000A, "Returns remaining number of loops before animation terminates", &Get<int32_t, &C::get_LoopsRemaining>},
        {"Mirrored", K::Write, {ByRef}, 0x68030009, "Mirrors images either horizontally or vertically", &PutRef<int32_t, &C::put_Mirrored>},
        {"Mirrored", K::Read, {}, 0x68030009, nullptr, &Get<int32_t, &C::get_Mirrored>},
        {"Action", K::Write, {ByRef}, 0x68030008, nullptr, &PutRef<int32_t, &C::put_Action>},
        {"Action", K::Read, {}, 0x68030008, "Start, Stop and Pause animation", &Get<int32_t, &C::get_Action>},
        {"DelayAnimation", K::Write, {ByRef}, 0x68030007, "During runtime, animation is paused until the first frame is loaded and displayed", &PutRef<int32_t, &C::put_DelayAnimation>},
        {"DelayAnimation", K::Read, {}, 0x68030007, nullptr, &Get<int32_t, &C::get_DelayAnimation>},
        {"MouseIcon", K::Write, {ByRef}, 0x68030006, "Sets a custom mouse icon", &PutRef<rt::ObjectRef, &C::put_MouseIcon>},
        {"MouseIcon", K::ObjectWrite, {ByRef}, 0x68030006, nullptr, &PutRef<rt::ObjectRef, &C::putref_MouseIcon>},
        {"MouseIcon", K::Read, {}, 0x68030006, nullptr, &Get<rt::ObjectRef, &C::get_MouseIcon>},
        {"MousePointer", K::Write, {ByRef}, 0x68030005, "Returns/sets the type of mouse pointer displayed when over part of an object", &PutRef<int32_t, &C::put_MousePointer>},
        {"MousePointer", K::Read, {}, 0x68030005, nullptr, &Get<int32_t, &C::get_MousePointer>},
        {"OffsetX", K::Write, {ByRef}, 0x68030004, "Adjusts left edge of rendered frame by n pixels", &PutRef<int32_t, &C::put_OffsetX>},
        {"OffsetX", K::Read, {}, 0x68030004, nullptr, &Get<int32_t, &C::get_OffsetX>},
        {"OffsetY", K::Write, {ByRef}, 0x68030003, "Adjusts top edge of rendered frame by n pixels", &PutRef<int32_t, &C::put_OffsetY>},
        {"OffsetY", K::Read, {}, 0x68030003, nullptr, &Get<int32_t, &C::get_OffsetY>},
        {"BackColor", K::Read, {}, 0x68030002, "Returns/sets the background color used to display graphics in an object", &Get<int32_t, &C::get_BackColor>},
        {"BackColor", K::Write, {ByVal}, 0x68030002, nullptr, &PutVal<int32_t, &C::put_BackColor>},
        {"BackStyle", K::Read, {}, 0x68030001, "Indicates whether the background is transparent or opaque", &Get<int32_t, &C::get_BackStyle>},
        {"BackStyle", K::Write, {ByVal}, 0x68030001, nullptr, &PutVal<int32_t, &C::put_BackStyle>},
        {"SteppedDelay", K::Write, {ByVal}, 0x68030000, "Forces all frames to be rendered by the value provided. Zero erases SteppedDelay", &PutVal<int32_t, &C::put_SteppedDelay>},
        {"SteppedDelay", K::Read, {}, 0x68030000, nullptr, &Get<int32_t, &C::get_SteppedDelay>},
        {"LoadAnimatedGIF_File", K::Method, {ByVal}, 0x60030014, "Optional method to assign a GIF", &CallLoadFile},
        {"LoadAnimatedGIF_Remote", K::Method, {ByVal}, 0x60030015, "Optional method to assign a GIF", &CallLoadRemote},
        {"LoadAnimatedGIF_Array", K::Method, {ByRef}, 0x60030016, "Optional method to assign a GIF", &CallLoadArray},
        {"GetPalette", K::Method, {ByVal, ByRef}, 0x60030017, "Returns palette entries for a selected frame", &CallPalette<&C::GetPalette>},
        {"SetPalette", K::Method, {ByVal, ByRef}, 0x60030018, "Sets palette entries for a selected frame", &CallPalette<&C::SetPalette>},
        {"Refresh", K::Method, {}, 0x60030019, "Forces a complete repaint of a object", &CallRefresh},
        {"CacheColorTables", K::Method, {}, 0x6003001A, "Have control save GIF color tables in preparation of callig SetPalette and later restoring original palette", &CallCache},
        {"RestoreColorTables", K::Method, {ByRef}, 0x6003001B, "Restores GIF color tables to those cached from CacheColorTables", &CallRestore},
    };
    // clang-format on
    return members;
}

// The modes here have to match the flags that the Raise methods below put in their EventArg lists,
// where true means by reference. FrameChanged is {ByVal, R} here and passes false, true there. A
// new or reordered parameter must be changed in both places.
const std::vector<EventInfo>& EventList() {
    constexpr V R = ByRef;
    // clang-format off
    static const std::vector<EventInfo> events = {
        {kEventClick, "Click", {}, "Occurs when the user presses and then releases a mouse button over an object"},
        {kEventMouseDown, "MouseDown", {R, R, R, R}, "Occurs when the user presses the mouse button while an object has the focus"},
        {kEventMouseUp, "MouseUp", {R, R, R, R}, "Occurs when the user releases the mouse button while an object has the focus"},
        {kEventMouseMove, "MouseMove", {R, R, R, R}, "Occurs when the user moves the mouse"},
        {kEventLoopsEnded, "LoopsEnded", {}, "Event that occurs when all loops for the GIF have terminated"},
        {kEventFrameChanged, "FrameChanged", {ByVal, R}, "Event that occurs when any frame is rendered manually or via a timer"},
        {kEventRemoteLoadComplete, "RemoteLoadComplete", {ByVal, ByVal, R}, "Event that occurs when a remotely loaded GIF has been validated"},
        {kEventRemoteLoadFailure, "RemoteLoadFailure", {}, "Event that occurs when a remotely loaded GIF failed to be read"},
    };
    // clang-format on
    return events;
}

// Host events and private procedures have no uniform signature; their slots only have to
// hold callable code, and only the last slot is ever called.
void PrivateProcedureSlot() {}

}  // namespace

// The span views a static list that is not altered after its first build, so it stays valid
// between calls.
std::span<const MemberInfo> ucAniGIF::Members() { return MemberList(); }
std::span<const EventInfo> ucAniGIF::Events() { return EventList(); }

std::span<const MethodSlot> ucAniGIF::MethodTable() {
    // Filled completely inside the initializer and not touched afterwards, so the slots no longer
    // move once a caller has seen their address. A later push_back could reallocate the vector
    // under code that is walking it.
    static const std::vector<MethodSlot> table = [] {
        std::vector<MethodSlot> t;
        // A property takes one slot per accessor, all under the same name: AutoSize appears twice,
        // for write and read.
        for (const MemberInfo& m : MemberList()) t.push_back({m.name, reinterpret_cast<const void*>(m.invoke)});
        // The private names below all share this one address, so only the name tells their slots
        // apart.
        const void* slot = reinterpret_cast<const void*>(&PrivateProcedureSlot);
        for (const char* name : {"UserControl_AsyncReadComplete",
                                 "UserControl_AsyncReadProgress",
                                 "UserControl_Hide",
                                 "UserControl_HitTest",
                                 "UserControl_Click",
                                 "UserControl_MouseDown",
                                 "UserControl_MouseMove",
                                 "UserControl_MouseUp",
                                 "UserControl_Paint",
                                 "UserControl_Initialize",
                                 "UserControl_Terminate",
                                 "UserControl_ReadProperties",
                                 "UserControl_WriteProperties",
                                 "UserControl_Resize",
                                 "UserControl_Show",
                                 "CopyToGIFBuffer",
                                 "GetArrayPointer",
                                 "BytesPerScanline",
                                 "LoadGIFFromBuffer",
                                 "ClearGIF",
                                 "ParseGIF",
                                 "SkipSubBlocks",
                                 "ReadByte",
                                 "ReadWord",
                                 "ReadBytes",
                                 "ReadColorTable",
                                 "BuildFrameStrip",
                                 "PaintFrame",
                                 "BlitFrame",
                                 "UpdateCanvas",
                                 "MirrorFrames",
                                 "CalcScaleFactors",
                                 "PictureFromBytes",
                                 "FrameToPicture",
                                 "IsSingleByteText",
                                 "WriteLZWCode",
                                 "CreateCanvasDIBs",
                                 "IsUserMode",
                                 "SetAnimationTimer",
                                 "cb_Callback",
                                 "FindCallbackAddress",
                                 "FindMethodTableStart",
                                 "FreeCallbackThunk"})
            t.push_back({name, slot});
        // Must remain the last entry before the terminator, since the slot is found by its
        // position. Further procedures belong above it. The entry is a static member; a pointer to
        // a non-static one could not be cast to a plain code address.
        t.push_back({"AnimationTimerProc", reinterpret_cast<const void*>(&ucAniGIF::AnimationTimerProcEntry)});
        // The null entry ends the table: a walk that stops here has the timer procedure in the
        // slot just before.
        t.push_back({nullptr, nullptr});
        return t;
    }();
    return table;
}

// Late-bound entry point: a linear search for the row that matches both id and kind, whose wrapper
// then checks and converts the arguments. Errors from the wrapper or the member pass through to
// the caller.
rt::Variant ucAniGIF::Invoke(int32_t dispId, AccessorKind kind, std::span<rt::Variant> args) {
    for (const MemberInfo& m : MemberList()) {
        // The kind must match exactly, with no fallback from ObjectWrite to Write. A write to
        // CurrentFrame, which has a Read row alone, finds its id but no row and ends in the error
        // below.
        if (m.dispId != dispId || m.kind != kind) continue;
        return m.invoke(*this, args);
    }
    // Has to leave by throwing, because no return value follows it.
    rt::RaiseNoSuchMember(kClassName);
}

// viaTimer is passed by reference, yet args is a local that is not read after the event, so a
// handler's change to it has no effect. The load pipeline calls this with (1, false) for a GIF of
// a single frame in user mode.
void ucAniGIF::RaiseFrameChanged(int32_t FrameIndex, Bool16 viaTimer) {
    std::array<rt::EventArg, 2> args{rt::EventArg{FrameIndex, false}, rt::EventArg{viaTimer, true}};
    UserControl.RaiseEvent(kEventFrameChanged, args);
}

void ucAniGIF::RaiseLoopsEnded() { UserControl.RaiseEvent(kEventLoopsEnded, {}); }

void ucAniGIF::RaiseClick() { UserControl.RaiseEvent(kEventClick, {}); }

// Serves MouseDown, MouseUp and MouseMove, which have the same four parameters; number selects the
// event. As with FrameChanged, what handlers write to the arguments is dropped.
void ucAniGIF::RaiseMouseEvent(EventNumber number, int16_t Button, int16_t Shift, float X, float Y) {
    std::array<rt::EventArg, 4> args{rt::EventArg{Button, true}, rt::EventArg{Shift, true}, rt::EventArg{X, true},
                                     rt::EventArg{Y, true}};
    UserControl.RaiseEvent(number, args);
}

void ucAniGIF::RaiseRemoteLoadComplete(float gifWidth, float gifHeight, Bool16& Cancel) {
    // Cancel goes in with the caller's value and the handler's answer comes back in args[2], so
    // the array has to outlive RaiseEvent. The order of the elements matters: the line that reads
    // the answer relies on index 2. An error thrown by RaiseEvent itself is not trapped here and
    // leaves Cancel unchanged.
    std::array<rt::EventArg, 3> args{rt::EventArg{gifWidth, false}, rt::EventArg{gifHeight, false},
                                     rt::EventArg{Cancel, true}};
    UserControl.RaiseEvent(kEventRemoteLoadComplete, args);
    // Anything a handler leaves there but False cancels, a value that is no number too.
    Cancel = TrapRuntimeErrors([&] { return rt::ToBool(args[2].value); }).value_or(true);
}

void ucAniGIF::RaiseRemoteLoadFailure() { UserControl.RaiseEvent(kEventRemoteLoadFailure, {}); }

}  // namespace anigif
