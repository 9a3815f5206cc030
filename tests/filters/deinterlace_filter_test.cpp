// The deinterlace filter against its formulas, written here once more as
// plainly as they can be: each output byte from a copy of the incoming frame.
// Frames are allocated at their exact size, so a read or write past a row's
// end or the frame's last row shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "capture_internal.h"
#include "deinterlace_filter.h"

namespace {

using Frame = std::vector<unsigned char>;

// What every byte must become: rows of W bytes, H rows, from `in` alone.
Frame Expected(const Frame& in, int W, int H, int mode)
{
    Frame out = in;
    auto I = [&](int r, int x) {
        return static_cast<int>(in[static_cast<std::size_t>(r) * W + x]);
    };
    auto O = [&](int r, int x) -> unsigned char& {
        return out[static_cast<std::size_t>(r) * W + x];
    };
    if (mode < 1 || mode > 3)
        mode = 0;
    if (mode == 0 && H > 2)
        for (int j = 1; j < H - 1; j += 2)
            for (int x = 0; x < W; ++x) O(j, x) = static_cast<unsigned char>(I(j - 1, x));
    if (mode == 2 && H > 2)
        for (int j = 1; j < H - 1; j += 2)
            for (int x = 0; x < W; ++x)
                O(j, x) = static_cast<unsigned char>((I(j - 1, x) + I(j + 1, x)) >> 1);
    if (mode == 3 && H > 6)
        for (int i = 3; i < H - 3; i += 2)
            for (int x = 0; x < W; ++x)
                O(i, x) = static_cast<unsigned char>(
                    (9 * (I(i - 1, x) + I(i + 1, x)) - I(i - 3, x) - I(i + 3, x)) >> 4);
    // Blocks of 8 rows from row 1; the row below the frame, which the last
    // block of a frame of 8n + 2 rows would read, is its last row once more.
    if (mode == 1 && H > 9)
        for (int b = 1; b < H - 8; b += 8)
            for (int k = b; k < b + 8; ++k)
                for (int x = 0; x < W; ++x)
                    O(k, x) = static_cast<unsigned char>(
                        (I(k, x) + 2 * I(k + 1, x) + I(std::min(k + 2, H - 1), x)) >> 2);
    return out;
}

Frame Noise(int W, int H, unsigned seed)
{
    std::mt19937 random(seed);
    Frame frame(static_cast<std::size_t>(W) * H);
    for (auto& byte : frame) byte = static_cast<unsigned char>(random());
    return frame;
}

// Rows filled with one value each.
Frame Rows(int W, const std::vector<int>& values)
{
    Frame frame;
    for (int v : values) frame.insert(frame.end(), W, static_cast<unsigned char>(v));
    return frame;
}

unsigned char At(const Frame& f, int W, int row, int x)
{
    return f[static_cast<std::size_t>(row) * W + x];
}

class Deinterlace : public CDeinterlaceFilter {
public:
    using CDeinterlaceFilter::Transform;
};

constexpr int kModes[] = {0, 1, 2, 3, 7, -1, 4};

}  // namespace

// Every mode, on frames from 1 to 27 rows (and a few more) of row lengths
// around multiples of 8 and 32: the filter (with the processor's kernels
// where it has them, and without), and the tiled reference give every byte
// the formulas give, and touch nothing outside the frame.
TEST(DeinterlaceTest, EveryModeMatchesTheFormulasOnSmallFrames)
{
    std::vector<int> heights;
    for (int h = 1; h <= 27; ++h) heights.push_back(h);
    heights.insert(heights.end(), {34, 41, 50});
    for (int mode : kModes)
        for (int W : {1, 3, 4, 5, 7, 8, 9, 12, 13, 16, 17, 31, 32, 33, 63, 64, 65, 100})
            for (int H : heights) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << ", " << W << " x " << H);
                const Frame in = Noise(W, H, static_cast<unsigned>(mode * 10007 + W * 101 + H));
                const Frame want = Expected(in, W, H, mode);
                Frame fast = in, portable = in, reference = in;
                deinterlace::Apply(fast.data(), W, H, mode);
                deinterlace::ApplyPortable(portable.data(), W, H, mode);
                deinterlace::ApplyReference(reference.data(), W, H, mode);
                ASSERT_EQ(fast, want);
                ASSERT_EQ(portable, want);
                ASSERT_EQ(reference, want);
            }
}

// The filter itself reads the frame geometry: rows of imageWidthStep bytes
// (padding included), imageHeight of them.
TEST(DeinterlaceTest, TransformWorksOnTheWholePaddedFrameInTheCurrentMode)
{
    struct Size {
        int width, height;
    };
    for (Size size : {Size{352, 288}, Size{350, 288}, Size{5, 18}, Size{3, 10}, Size{640, 480}})
        for (int mode : kModes) {
            SCOPED_TRACE(::testing::Message()
                         << "mode " << mode << ", " << size.width << " x " << size.height);
            orvexSetImageGeometry(size.width, size.height);
            const int W = (3 * size.width + 3) & ~3;
            const Frame in = Noise(W, size.height, static_cast<unsigned>(mode + size.width));
            Frame frame = in;
            Deinterlace filter;
            EXPECT_EQ(filter.GetMode(), 0);
            filter.SetMode(mode);
            filter.Transform(frame.data());
            ASSERT_EQ(frame, Expected(in, W, size.height, mode));
        }
}

// The values are not saturated: the low 8 bits of the shifted sum are kept.
TEST(DeinterlaceTest, FourTapsWrapAroundRatherThanSaturate)
{
    const int W = 5;
    Frame bright = Rows(W, {0, 9, 255, 9, 255, 9, 0});
    deinterlace::Apply(bright.data(), W, 7, CDeinterlaceFilter::kFourTap);
    EXPECT_EQ(At(bright, W, 3, 0), 30);  // 9 * 510 >> 4 = 286
    Frame dark = Rows(W, {255, 9, 0, 9, 0, 9, 255});
    deinterlace::Apply(dark.data(), W, 7, CDeinterlaceFilter::kFourTap);
    EXPECT_EQ(At(dark, W, 3, 0), 224);  // -510 >> 4 = -32
    // Rows 1 and 5 keep what came in.
    EXPECT_EQ(At(dark, W, 1, 0), 9);
    EXPECT_EQ(At(dark, W, 5, 0), 9);
}

// Which rows each mode rebuilds at 288 rows, and the frames too short to
// change: the tallest frame each mode leaves alone, and one row more.
TEST(DeinterlaceTest, RowsRebuiltAndFramesLeftAlone)
{
    const int W = 12;
    std::vector<int> stripes(288);
    for (int r = 0; r < 288; ++r) stripes[r] = r % 2 ? 200 : 40;
    const Frame in = Rows(W, stripes);
    struct Case {
        int mode, firstChanged, lastChanged;
    };
    for (Case c : {Case{0, 1, 285}, Case{2, 1, 285}, Case{3, 3, 283}, Case{1, 1, 280}}) {
        SCOPED_TRACE(c.mode);
        Frame frame = in;
        deinterlace::Apply(frame.data(), W, 288, c.mode);
        for (int r = 0; r < 288; ++r) {
            const bool changed = At(frame, W, r, 0) != At(in, W, r, 0);
            const bool rebuilt = c.mode == 1
                                     ? r >= c.firstChanged && r <= c.lastChanged
                                     : r % 2 == 1 && r >= c.firstChanged && r <= c.lastChanged;
            ASSERT_EQ(changed, rebuilt) << "row " << r;
        }
    }

    struct Short {
        int mode, tallestLeftAlone;
    };
    for (Short s : {Short{0, 2}, Short{7, 2}, Short{2, 2}, Short{3, 6}, Short{1, 9}}) {
        SCOPED_TRACE(s.mode);
        for (int H : {s.tallestLeftAlone, s.tallestLeftAlone + 1}) {
            const Frame small(in.begin(), in.begin() + W * H);
            Frame frame = small;
            deinterlace::Apply(frame.data(), W, H, s.mode);
            EXPECT_EQ(frame == small, H == s.tallestLeftAlone) << H << " rows";
        }
    }
}
