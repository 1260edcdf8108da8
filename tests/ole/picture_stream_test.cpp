/*
 * Checks streams laid over movable global memory blocks and the pictures loaded from them. The
 * stream tests copy a small GIF into a block and wrap it in a stream, with a flag that decides
 * whether the stream frees the block. The bag test sends a GIF and a bitmap through a property
 * bag's byte form and back, then compares file bytes, kind and size with the original picture.
 */
#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "platform/ole/picture.h"
#include "platform/runtime/property_bag.h"
#include "support/gif_writer.h"

namespace {

using namespace ole;
using testing_support::Bytes;
using testing_support::GifWriter;
using testing_support::Grey;

Bytes SmallGif() {
    return GifWriter().Screen(3, 2).GlobalTable(Grey(4)).Image(0, 0, 3, 2, {0, 1, 2, 3, 2, 1}).Trailer().Data();
}

// The caller owns the returned block until a stream takes it over. A movable block has a usable
// address only between lock and unlock, so the copy is made there.
HGLOBAL BlockHolding(const Bytes& bytes) {
    HGLOBAL block = kernel::GlobalAlloc(kernel::GMEM_MOVEABLE, bytes.size());
    void* p = kernel::GlobalLock(block);
    kernel::RtlMoveMemory(p, bytes.data(), bytes.size());
    kernel::GlobalUnlock(block);
    return block;
}

TEST(Stream, OwningStreamFreesItsBlockWithItsLastReference) {
    for (bool deleteOnRelease : {true, false}) {
        HGLOBAL block = BlockHolding(SmallGif());
        StreamRef stream;
        ASSERT_EQ(CreateStreamOnHGlobal(block, deleteOnRelease, &stream), S_OK);
        // Both references share one stream, so dropping the first must leave the block allocated.
        StreamRef second = stream;
        stream.reset();
        EXPECT_EQ(kernel::GlobalSize(block), SmallGif().size()) << "a reference is still held";
        EXPECT_EQ(Bytes(second->Bytes().begin(), second->Bytes().end()), SmallGif());
        second.reset();
        // A freed handle reports size 0, so the size shows whether the last reference took the
        // block with it.
        EXPECT_EQ(kernel::GlobalSize(block) == 0, deleteOnRelease) << "deleteOnRelease " << deleteOnRelease;
        if (!deleteOnRelease) {
            EXPECT_EQ(kernel::GlobalFree(block), 0u);
        }
    }
}

TEST(Stream, BadArgumentsFailWithoutAStream) {
    StreamRef stream;
    EXPECT_EQ(CreateStreamOnHGlobal(0, true, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
    HGLOBAL block = BlockHolding(SmallGif());
    EXPECT_EQ(CreateStreamOnHGlobal(block, true, nullptr), E_POINTER);
    EXPECT_EQ(kernel::GlobalFree(block), 0u) << "a failed call does not take the block";
}

TEST(Stream, LoadReadsTheWholeStreamOrTheSizeGiven) {
    Bytes gif = SmallGif();
    Bytes padded = gif;
    // Five bytes after the trailer make the stream longer than the GIF, so size 0 and the GIF's
    // own size keep different lengths.
    padded.insert(padded.end(), 5, 0xCC);
    StreamRef stream;
    ASSERT_EQ(CreateStreamOnHGlobal(BlockHolding(padded), true, &stream), S_OK);
    struct Case {
        int32_t size;
        HRESULT result;
        std::size_t keptBytes;
    };
    // Size 0 means the whole stream. A negative size or one byte past the end is a bad argument,
    // while 10 lies inside the stream but cuts the GIF within its first 13 bytes, so decoding
    // fails instead.
    const Case cases[] = {
        {0, S_OK, padded.size()},
        {int32_t(gif.size()), S_OK, gif.size()},
        {int32_t(padded.size()) + 1, E_INVALIDARG, 0},
        {-1, E_INVALIDARG, 0},
        {10, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        PictureRef picture;
        EXPECT_EQ(OleLoadPicture(stream, c.size, false, &picture), c.result) << "size " << c.size;
        EXPECT_EQ(picture ? picture->PersistBytes().size() : 0u, c.keptBytes) << "size " << c.size;
    }
    EXPECT_EQ(OleLoadPicture(nullptr, 0, false, nullptr), E_POINTER);
}

Bytes TinyBmp() {
    Bytes b = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    // The literal gives 30 bytes; zeros fill up to 54, and the four pixel bytes bring the file to
    // 58.
    b.resize(54, 0);
    b.insert(b.end(), {1, 2, 3, 0});  // one blue, green, red pixel and its padding
    return b;
}

TEST(PictureBag, PicturesComeBackFromTheBagsContents) {
    RegisterPictureLoader();
    for (const Bytes& file : {SmallGif(), TinyBmp()}) {
        PictureRef original = LoadPictureFromBytes(file);
        ASSERT_TRUE(original);
        rt::PropertyBag bag;
        bag.WriteProperty("myGIF", rt::ObjectRef(original));
        rt::ByteArray contents = bag.Contents();
        // Stops the test here, because the comparison below would otherwise read past the array.
        ASSERT_GE(contents.Count(), 54 + file.size());
        EXPECT_TRUE(std::equal(file.begin(), file.end(), contents.Ptr(54))) << "the file starts at byte 54";

        rt::PropertyBag rebuilt = rt::PropertyBag::FromContents({contents.Data(), contents.Count()});
        auto picture = std::dynamic_pointer_cast<IPicture>(rt::ToObject(rebuilt.ReadProperty("myGIF")));
        ASSERT_TRUE(picture);
        // The contents are plain bytes, so reading them must build a new object and not hand back
        // the stored pointer.
        EXPECT_NE(picture, original);
        EXPECT_EQ(picture->Kind(), original->Kind());
        EXPECT_EQ(picture->PersistBytes(), file);
        EXPECT_EQ(picture->Width(), original->Width());
        EXPECT_EQ(picture->Height(), original->Height());
    }
}

}  // namespace
