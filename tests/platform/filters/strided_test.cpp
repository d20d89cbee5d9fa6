// Rows further apart than their pixels: every routine gives the packed result and never touches
// the bytes between rows.
#include "filter_fixture.h"
#include "platform/filters/transforms.h"

namespace filter_test {
namespace {

constexpr size_t kPad = 13;  // odd, so no row starts aligned by accident
constexpr uint8_t kSentinel = 0xA5;

struct Strided {
    // The order of the fields matters: bytes is sized from rowBytes, which is computed from width
    // and channels, and members are initialised in the order they are declared.
    int32_t width, height, channels;
    size_t rowBytes;
    std::vector<uint8_t> bytes;
    // Fills the whole buffer with the sentinel and then copies the pixels over it row by row, so
    // just the gaps still hold it. A row of 37 four-channel pixels takes 148 + 13 = 161 bytes.
    Strided(const Image &packed)
        : width(packed.width),
          height(packed.height),
          channels(packed.channels),
          rowBytes(size_t(packed.width) * packed.channels + kPad),
          bytes(rowBytes * packed.height, kSentinel) {
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&bytes[rowBytes * y], packed.at(0, y), size_t(width) * channels);
    }
    // Points into bytes, so it must not outlive this object.
    Picture view() { return Picture{bytes.data(), width, height, rowBytes, channels}; }
    // Drops the gaps, so the result can be compared with an ordinary picture.
    Image packed() const {
        Image out(width, height, channels);
        for (int32_t y = 0; y < height; ++y) std::memcpy(out.at(0, y), &bytes[rowBytes * y], size_t(width) * channels);
        return out;
    }
    // The last row has its gap too, so a write just past the final pixel is caught as well.
    bool paddingIntact() const {
        for (int32_t y = 0; y < height; ++y)
            for (size_t i = size_t(width) * channels; i < rowBytes; ++i)
                if (bytes[rowBytes * y + i] != kSentinel) return false;
        return true;
    }
};

TEST(FilterStrides, EveryRoutineWorksOnRowsWithGaps) {
    for (const NamedRoutine &r : allRoutines()) {
        SCOPED_TRACE(r.name);
        const Image source = samplePicture(37, 29, r.channels);
        Image packedOut(37, 29, r.channels);
        ASSERT_TRUE(r.run(source.cview(), packedOut.view()));
        Strided from(source), to(Image(37, 29, r.channels));
        ASSERT_TRUE(r.run(ConstPicture(from.view()), to.view()));
        EXPECT_TRUE(to.packed() == packedOut);
        EXPECT_TRUE(to.paddingIntact());
        EXPECT_TRUE(from.paddingIntact());
        // In place on the strided picture itself.
        Strided same(source);
        // Source and target share one buffer here, and the result must still equal the one from
        // separate packed pictures.
        ASSERT_TRUE(r.run(ConstPicture(same.view()), same.view()));
        EXPECT_TRUE(same.packed() == packedOut);
        EXPECT_TRUE(same.paddingIntact());
    }
}

TEST(FilterStrides, TransformsWorkOnRowsWithGaps) {
    const Image source = samplePicture(37, 29, 4);
    platform::filters::TransformChain chain;
    ASSERT_TRUE(chain.addSpin(50, 14, 18, 14) && chain.addWave(2, 9, 2));
    Image packedOut(37, 29, 4);
    // There is no in-place round here, since process refuses a target that is also its source.
    ASSERT_TRUE(chain.process(source.cview(), packedOut.view(), 0xFF00FF00u, false));
    Strided from(source), to(Image(37, 29, 4));
    ASSERT_TRUE(chain.process(ConstPicture(from.view()), to.view(), 0xFF00FF00u, false));
    EXPECT_TRUE(to.packed() == packedOut);
    EXPECT_TRUE(to.paddingIntact());
}

}  // namespace
}  // namespace filter_test
