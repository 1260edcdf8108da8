// Streams over global memory blocks.
#include "platform/kernel/kernel.h"
#include "platform/ole/picture.h"

namespace ole {

namespace {

class GlobalMemoryStream : public IStream {
public:
    GlobalMemoryStream(HGLOBAL block, bool ownsBlock) : block_(block), ownsBlock_(ownsBlock) {}
    ~GlobalMemoryStream() override {
        if (ownsBlock_) kernel::GlobalFree(block_);
    }
    GlobalMemoryStream(const GlobalMemoryStream&) = delete;
    GlobalMemoryStream& operator=(const GlobalMemoryStream&) = delete;

    // Blocks never move, so the bytes stay where the lock found them while the block lives.
    std::span<const uint8_t> Bytes() const override {
        std::size_t size = kernel::GlobalSize(block_);
        void* p = kernel::GlobalLock(block_);
        if (p == nullptr) return {};
        kernel::GlobalUnlock(block_);
        return {static_cast<const uint8_t*>(p), size};
    }
    bool OwnsMemory() const override { return ownsBlock_; }

private:
    HGLOBAL block_;
    bool ownsBlock_;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, bool deleteOnRelease, StreamRef* stream) {
    if (stream == nullptr) return E_POINTER;
    *stream = nullptr;
    // An empty block holds no picture, and a bad handle has no size either.
    if (kernel::GlobalSize(block) == 0) return E_INVALIDARG;
    *stream = std::make_shared<GlobalMemoryStream>(block, deleteOnRelease);
    return S_OK;
}

}  // namespace ole
