// The deinterlace filter's four modes. For the blur and the four taps, Apply
// hands what it can to the AVX2 kernels, which walk down strips of columns,
// and does the rest (all of it without AVX2, and all of the other two modes)
// a whole row at a time with loops the compiler vectorises. ApplyReference
// walks the bytes as the formulas are stated. All store the low 8 bits of
// each result and give the same bytes.
#include "deinterlace_filter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "deinterlace_kernels.h"

namespace {

using Mode = CDeinterlaceFilter::Mode;

Mode Normalised(int mode)
{
    switch (mode) {
        case CDeinterlaceFilter::kBlur:
        case CDeinterlaceFilter::kLineAverage:
        case CDeinterlaceFilter::kFourTap:
            return static_cast<Mode>(mode);
        default:
            return CDeinterlaceFilter::kLineCopy;
    }
}

// The blur's rows: blocks of 8 start at rows 1, 9, 17, ... while the start is
// below rows - 8, so rows 1 to the returned one are blurred (0: none).
int LastBlurredRow(int rows)
{
    if (rows - 8 <= 1)
        return 0;
    return 8 * ((rows - 2) / 8);
}

// The row two below k, kept inside the frame. Only the last blurred row of a
// frame of 8n + 2 rows would reach past it; that row reads its lower
// neighbour twice.
int SecondBelow(int k, int rows)
{
    return std::min(k + 2, rows - 1);
}

// ---- whole rows -----------------------------------------------------------------

// (x + y + 1) >> 1: the vectoriser makes it one instruction on 8-bit lanes.
inline unsigned char CeilMean(unsigned char x, unsigned char y)
{
    return static_cast<unsigned char>((x + y + 1) >> 1);
}

inline unsigned char Not(unsigned char x)
{
    return static_cast<unsigned char>(~x);
}

// (x + y) >> 1 as 255 - ((255 - x) + (255 - y) + 1) >> 1, so it stays on
// 8-bit lanes too.
inline unsigned char FloorMean(unsigned char x, unsigned char y)
{
    return Not(CeilMean(Not(x), Not(y)));
}

void AverageRow(unsigned char* __restrict out, const unsigned char* __restrict above,
                const unsigned char* __restrict below, int n)
{
    for (int x = 0; x < n; ++x) out[x] = FloorMean(above[x], below[x]);
}

// The sum fits in 16 bits (-510 to 4590) and the shift is arithmetic, so the
// compiler can work on 16-bit lanes.
void FourTapRow(unsigned char* __restrict out, const unsigned char* __restrict up3,
                const unsigned char* __restrict up1, const unsigned char* __restrict down1,
                const unsigned char* __restrict down3, int n)
{
    for (int x = 0; x < n; ++x) {
        const auto sum = static_cast<std::int16_t>(9 * (up1[x] + down1[x]) - up3[x] - down3[x]);
        out[x] = static_cast<unsigned char>(sum >> 4);
    }
}

// Row k from itself and the two rows below, which are not yet blurred.
// (a + 2b + c) >> 2 is the floor mean of b and the floor mean of a and c: with
// s = a + c, (s >> 1) + b = (s + 2b) >> 1, and halving twice is >> 2. The
// complement between the two means cancels out.
void BlurRow(unsigned char* __restrict row, const unsigned char* __restrict below1,
             const unsigned char* __restrict below2, int n)
{
    for (int x = 0; x < n; ++x)
        row[x] = Not(CeilMean(CeilMean(Not(row[x]), Not(below2[x])), Not(below1[x])));
}

void Run(unsigned char* frame, int rowBytes, int rows, int mode, bool kernels)
{
    if (frame == nullptr || rowBytes <= 0 || rows <= 0)
        return;
    const std::size_t step = static_cast<std::size_t>(rowBytes);
    auto row = [&](int r) { return frame + r * step; };
    int x = 0;  // columns the kernels did; the row loops do the rest
    switch (Normalised(mode)) {
        case CDeinterlaceFilter::kLineCopy:
            for (int j = 1; j < rows - 1; j += 2) std::memcpy(row(j), row(j - 1), step);
            break;
        case CDeinterlaceFilter::kLineAverage:
            for (int j = 1; j < rows - 1; j += 2)
                AverageRow(row(j), row(j - 1), row(j + 1), rowBytes);
            break;
        case CDeinterlaceFilter::kFourTap:
            if (rows - 3 <= 3)
                break;
            if (kernels)
                x = deinterlace_kernels::FourTapColumnsAvx2(frame, step, rowBytes, rows);
            for (int i = 3; i < rows - 3; i += 2)
                FourTapRow(row(i) + x, row(i - 3) + x, row(i - 1) + x, row(i + 1) + x,
                           row(i + 3) + x, rowBytes - x);
            break;
        case CDeinterlaceFilter::kBlur: {
            const int last = LastBlurredRow(rows);
            if (last == 0)
                break;
            if (kernels)
                x = deinterlace_kernels::BlurColumnsAvx2(frame, step, rowBytes, last, rows);
            // Downwards, so rows k + 1 and k + 2 still hold what came in.
            for (int k = 1; k <= last; ++k)
                BlurRow(row(k) + x, row(k + 1) + x, row(SecondBelow(k, rows)) + x, rowBytes - x);
            break;
        }
    }
}

}  // namespace

namespace deinterlace {

void Apply(unsigned char* frame, int rowBytes, int rows, int mode)
{
    Run(frame, rowBytes, rows, mode, deinterlace_kernels::HaveAvx2());
}

void ApplyPortable(unsigned char* frame, int rowBytes, int rows, int mode)
{
    Run(frame, rowBytes, rows, mode, false);
}

void ApplyReference(unsigned char* frame, int rowBytes, int rows, int mode)
{
    if (frame == nullptr || rowBytes <= 0 || rows <= 0)
        return;
    const int W = rowBytes, H = rows;
    auto at = [&](int r, int x) -> unsigned char& {
        return frame[static_cast<std::size_t>(r) * W + x];
    };
    switch (Normalised(mode)) {
        case CDeinterlaceFilter::kLineCopy:
            if (H - 1 <= 1)
                break;
            for (int j = 1; j < H - 1; j += 2)
                for (int x = 0; x < W; ++x) at(j, x) = at(j - 1, x);
            break;
        case CDeinterlaceFilter::kLineAverage:
            if (H - 1 <= 1)
                break;
            for (int j = 1; j < H - 1; j += 2)
                for (int x = 0; x < W; ++x)
                    at(j, x) = static_cast<unsigned char>((at(j - 1, x) + at(j + 1, x)) >> 1);
            break;
        case CDeinterlaceFilter::kFourTap:
            if (H - 3 <= 3)
                break;
            for (int i = 3; i < H - 3; i += 2)
                for (int x = 0; x < W; ++x) {
                    const int sum = 9 * (at(i - 1, x) + at(i + 1, x)) - at(i - 3, x) - at(i + 3, x);
                    at(i, x) = static_cast<unsigned char>(sum >> 4);
                }
            break;
        case CDeinterlaceFilter::kBlur:
            if (H - 8 <= 1)
                break;
            // Tiles of 8 rows by 8 bytes, all eight rows of a byte column
            // before the next column. The last group of a row stops at its
            // end rather than running into the next row.
            for (int b = 1; b < H - 8; b += 8)
                for (int group = 0; group <= (W - 1) / 8; ++group)
                    for (int x = 8 * group; x < 8 * group + 8 && x < W; ++x)
                        for (int k = b; k < b + 8; ++k)
                            at(k, x) = static_cast<unsigned char>(
                                (at(k, x) + 2 * at(k + 1, x) + at(SecondBelow(k, H), x)) >> 2);
            break;
    }
}

}  // namespace deinterlace

void CDeinterlaceFilter::Transform(unsigned char* frame)
{
    // Read once: a mode changed meanwhile takes effect from the next frame.
    deinterlace::Apply(frame, imageWidthStep, imageHeight, mode.load(std::memory_order_relaxed));
}
