// The control's own sources of a GIF file: a file named by path, a caller's byte array and,
// in a design environment, a picture. Each only fills GIFBuffer and has LoadGIFFromBuffer
// load whatever it then holds; none compares the bytes with the GIF shown.
//
// The file and array loaders run the load also when they brought no bytes, so that a name
// that does not exist, an empty file or an array that holds nothing loads GIFBuffer again as
// it stands: empty at run time once a load has built all its frames (the control is then
// cleared), the GIF shown in a design environment (it is then loaded again).
#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/kernel/kernel.h"
#include "platform/runtime/property_bag.h"
#include "platform/runtime/text.h"

namespace anigif {

namespace {

// What the file is opened with. The attribute bits describe a file to create and change
// nothing for one that exists.
constexpr uint32_t kOpenAttributes = kernel::FILE_ATTRIBUTE_READONLY | kernel::FILE_ATTRIBUTE_HIDDEN |
                                     kernel::FILE_ATTRIBUTE_SYSTEM | kernel::FILE_ATTRIBUTE_ARCHIVE |
                                     kernel::FILE_ATTRIBUTE_NORMAL;

// GIFBuffer's bounds are 32-bit signed: a file of 2 GiB or more, like a size query that
// fails (it reports all bits set), cannot be held and is treated like a short read.
constexpr uint32_t kLargestFile = 0x7FFFFFFF;

// Where a picture's file starts in a property bag that holds it alone as "myGIF": what the
// bag puts ahead of it for that single property takes indices 0 to 53.
constexpr int32_t kPictureDataIndex = 54;
constexpr const char* kPictureProperty = "myGIF";

// The narrow functions take the ANSI code page, which on this platform is UTF-8: the
// control's text as it is.
const std::string& AnsiName(const std::string& text) { return text; }

// Each step of the file loader runs in a trap of its own: an error abandons that step alone,
// and the next one runs.
HANDLE Open(const std::string& name, bool wide) {
    HANDLE file = 0;
    if (wide)
        TrapErrors([&] {
            file = kernel::CreateFileW(rt::Utf16FromText(name), kernel::GENERIC_READ, kernel::FILE_SHARE_READ, nullptr,
                                       kernel::OPEN_EXISTING, kOpenAttributes, 0);
        });
    // Only a wide call that could not be made falls back to the narrow one; a wide call
    // that found no file is not tried again.
    if (file == 0)
        TrapErrors([&] {
            file = kernel::CreateFileA(AnsiName(name), kernel::GENERIC_READ, kernel::FILE_SHARE_READ, nullptr,
                                       kernel::OPEN_EXISTING, kOpenAttributes, 0);
        });
    return file;
}

// Replaces buffer by the whole file, or empties it when the file yields fewer bytes than its
// size or is too large to hold. An empty file leaves buffer as it was.
void ReadWholeFile(HANDLE file, rt::ByteArray& buffer) {
    uint32_t sizeHigh = 0;
    uint32_t size = 0;
    TrapErrors([&] { size = kernel::GetFileSize(file, &sizeHigh); });
    if (size == 0 && sizeHigh == 0) return;
    TrapErrors([&] {
        int32_t positionHigh = 0;
        kernel::SetFilePointer(file, 0, &positionHigh, kernel::FILE_BEGIN);
    });
    const bool fits = sizeHigh == 0 && size <= kLargestFile;
    uint32_t bytesRead = 0;
    if (fits) {
        TrapErrors([&] { buffer.ReDim(1, int32_t(size)); });
        // Never past the end of the buffer: a sizing that failed leaves the old one.
        TrapErrors([&] {
            if (buffer.HasStorage() && buffer.LBound() == 1 && buffer.UBound() == int32_t(size))
                kernel::ReadFile(file, buffer.Ptr(1), size, &bytesRead, nullptr);
        });
    }
    if (!fits || bytesRead != size) TrapErrors([&] { buffer.Erase(); });
}

}  // namespace

Bool16 ucAniGIF::IsSingleByteText(const std::string& InputText) {
    for (const char16_t unit : rt::Utf16FromText(InputText))
        if (unit > 0xFF) return false;
    return true;
}

Bool16 ucAniGIF::LoadAnimatedGIF_File(std::string FileName) {
    bool wide = false;
    TrapErrors([&] { wide = !IsSingleByteText(FileName); });
    uint32_t attributes = 0;  // a query that raised counts as a file found
    TrapErrors([&] {
        attributes = wide ? kernel::GetFileAttributesW(rt::Utf16FromText(FileName))
                          : kernel::GetFileAttributesA(AnsiName(FileName));
    });
    if (attributes != kernel::INVALID_FILE_ATTRIBUTES) {
        const HANDLE file = Open(FileName, wide);
        if (file != kernel::INVALID_HANDLE_VALUE) {
            ReadWholeFile(file, GIFBuffer);
            TrapErrors([&] { kernel::CloseHandle(file); });
        }
    }
    return TrapErrors([&] { return LoadGIFFromBuffer() != 0; }).value_or(false);
}

Bool16 ucAniGIF::LoadAnimatedGIF_Array(rt::ByteArray& Bytes) { return LoadArrayDescribedAt(Bytes.VariableAddress()); }

Bool16 ucAniGIF::LoadArrayDescribedAt(const void* ArrayVariable) {
    return TrapErrors([&] {
               const uintptr_t descriptor = GetArrayPointer(ArrayVariable);
               if (descriptor != 0) {
                   const auto* at = reinterpret_cast<const void*>(descriptor);
                   uint16_t dims = 0;
                   kernel::RtlMoveMemory(&dims, at, sizeof dims);
                   // Three dimensions and more are not read; the load takes GIFBuffer as it is.
                   if (dims < 3) {
                       rt::ArrayDescriptor record{};
                       kernel::RtlMoveMemory(&record, at, rt::kArrayDescriptorFixedBytes + rt::kArrayBoundBytes * dims);
                       const int32_t elementSize = rt::CInt32(record.cbElements);
                       int32_t n = rt::CInt32(record.rgsabound[0].cElements);
                       if (dims != 1) n = rt::Mul32(n, rt::CInt32(record.rgsabound[1].cElements));
                       n = rt::Mul32(n, elementSize);
                       // Every element in the order in which they lie in memory.
                       GIFBuffer.ReDim(1, n);
                       kernel::RtlMoveMemory(GIFBuffer.Ptr(1), record.pvData, std::size_t(n));
                   }
               }
               return LoadGIFFromBuffer() != 0;
           })
        .value_or(false);
}

void ucAniGIF::put_AnimatedGIF(rt::ObjectRef& aGif) { putref_AnimatedGIF(aGif); }

void ucAniGIF::putref_AnimatedGIF(rt::ObjectRef& aGif) {
    // At run time a picture changes nothing: the GIF comes from the stored properties or a
    // load method.
    if (IsUserMode()) return;
    if (!aGif) {
        GIFBuffer.Erase();
    } else {
        // The bag serialises the picture as the file it was loaded from; a host error (an
        // object the bag refuses) reaches the caller, and nothing is loaded.
        rt::ByteArray contents;
        {
            rt::PropertyBag bag;
            bag.WriteProperty(kPictureProperty, aGif);
            contents = bag.Contents();
        }
        GIFBuffer.ReDim(1, rt::Sub32(contents.UBound(), kPictureDataIndex - 1));
        CopyToGIFBuffer(contents, kPictureDataIndex);
    }
    LoadGIFFromBuffer();
    UserControl.PropertyChanged("AnimatedGIF");
}

}  // namespace anigif
