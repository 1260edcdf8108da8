// The control's settings and its GIF file in the host's stored design data.
//
// Reading restores every setting first and loads the GIF afterwards, so that the load and
// the frame build already see them; the stored loop count comes last because the load sets
// Loops from the GIF's own loop block. Stored values go straight into the fields and host
// members: no accessor runs, so restoring raises no notice, repaint or layout step.
//
// Neither handler traps errors: stored data that does not convert (a 16-bit value out of
// range, a host member that refuses a value, an icon that is no picture) ends the handler at
// that key and goes to the host.
#include "gif_control/ucAniGIF.h"
#include "platform/ole/picture.h"
#include "platform/user/user.h"

namespace anigif {

namespace {

// The keys as the control stores them; the bag matches them without regard to case.
constexpr const char* kKeyGIF = "GIF";
constexpr const char* kKeyDelay = "Delay";
constexpr const char* kKeyStretch = "Stretch";
constexpr const char* kKeyLoops = "Loops";
constexpr const char* kKeyDelayLoad = "DelayLoad";
constexpr const char* kKeyMirror = "Mirror";
constexpr const char* kKeyMouseIcon = "MouseIcon";
constexpr const char* kKeyMousePointer = "MousePointer";
constexpr const char* kKeyEnabled = "Enabled";
constexpr const char* kKeyOffsetX = "OffsetX";
constexpr const char* kKeyOffsetY = "OffsetY";
constexpr const char* kKeyBkgFill = "BkgFill";
constexpr const char* kKeyBkgUsed = "BkgUsed";
constexpr const char* kKeyStepDelay = "StepDelay";

constexpr int32_t kDefaultBkgFill = user::kOleButtonFace;  // the host's own default

int32_t ReadInt32(const rt::PropertyBag& bag, const char* key, const rt::Variant& defaultValue) {
    return rt::ToInt32(bag.ReadProperty(key, defaultValue));
}

// A stored icon must be a picture (or none).
rt::ObjectRef ReadPicture(const rt::PropertyBag& bag, const char* key) {
    rt::ObjectRef object = rt::ToObject(bag.ReadProperty(key, rt::ObjectRef{}));
    if (object && !std::dynamic_pointer_cast<ole::IPicture>(object)) rt::RaiseTypeMismatch();
    return object;
}

}  // namespace

void ucAniGIF::UserControl_ReadProperties(rt::PropertyBag& PropBag) {
    // A stored array replaces the buffer whole, with the lower bound it was stored with.
    GIFBuffer = rt::ToBytes(PropBag.ReadProperty(kKeyGIF, GIFBuffer));
    // Stored delays below the accessor's floor are kept: the designer's data wins.
    MinFrameDelay = rt::ToInt16(PropBag.ReadProperty(kKeyDelay, MinFrameDelay));
    StretchMode = ReadInt32(PropBag, kKeyStretch, kDefaultStretch);
    DelayAnimation = ReadInt32(PropBag, kKeyDelayLoad, kDefaultDelayAnimation);
    if (DelayAnimation == rt::kTrue.value) DelayAnimation = kBuildDeferred;  // a stored True
    Mirrored = ReadInt32(PropBag, kKeyMirror, kMirrorNone);
    UserControl.SetEnabled(rt::ToBool(PropBag.ReadProperty(kKeyEnabled, rt::kTrue)));
    UserControl.SetMouseIcon(ReadPicture(PropBag, kKeyMouseIcon));
    UserControl.SetMousePointer(rt::ToInt16(PropBag.ReadProperty(kKeyMousePointer, int32_t(rt::kPointerDefault))));
    UserControl.SetBackColor(ReadInt32(PropBag, kKeyBkgFill, kDefaultBkgFill));
    BackStyle = ReadInt32(PropBag, kKeyBkgUsed, kBackStyleTransparent);
    SteppedDelay = ReadInt32(PropBag, kKeyStepDelay, 0);
    OffsetX = ReadInt32(PropBag, kKeyOffsetX, 0);
    OffsetY = ReadInt32(PropBag, kKeyOffsetY, 0);

    if (LoadGIFFromBuffer() == 0) return;
    // The stored count replaces the GIF's own; an absent key means endless play.
    Header.Loops = ReadInt32(PropBag, kKeyLoops, int16_t(0));
    LoopsRemaining = rt::CInt16(Header.Loops);
}

void ucAniGIF::UserControl_WriteProperties(rt::PropertyBag& PropBag) {
    // Written without a default, so the key is there even for an empty buffer.
    PropBag.WriteProperty(kKeyGIF, GIFBuffer);
    PropBag.WriteProperty(kKeyDelay, MinFrameDelay, int16_t(kDefaultMinFrameDelay));
    PropBag.WriteProperty(kKeyStretch, StretchMode, kDefaultStretch);
    PropBag.WriteProperty(kKeyLoops, Header.Loops, int16_t(0));
    PropBag.WriteProperty(kKeyDelayLoad, DelayAnimation, kDefaultDelayAnimation);
    PropBag.WriteProperty(kKeyMirror, Mirrored & ~kFrameOneMark, kMirrorNone);
    PropBag.WriteProperty(kKeyMouseIcon, UserControl.MouseIcon(), rt::ObjectRef{});
    PropBag.WriteProperty(kKeyMousePointer, UserControl.MousePointer(), int32_t(rt::kPointerDefault));
    PropBag.WriteProperty(kKeyEnabled, UserControl.Enabled(), rt::kTrue);
    PropBag.WriteProperty(kKeyOffsetX, OffsetX, int32_t(0));
    PropBag.WriteProperty(kKeyOffsetY, OffsetY, int32_t(0));
    PropBag.WriteProperty(kKeyBkgFill, UserControl.BackColor(), kDefaultBkgFill);
    PropBag.WriteProperty(kKeyBkgUsed, BackStyle, int32_t(kBackStyleTransparent));
    PropBag.WriteProperty(kKeyStepDelay, SteppedDelay, int32_t(0));
}

}  // namespace anigif
