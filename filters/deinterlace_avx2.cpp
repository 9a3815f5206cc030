// The deinterlace filter's AVX2 kernels (see deinterlace_kernels.h).
#include <immintrin.h>

#include <algorithm>

#include "deinterlace_kernels.h"

namespace deinterlace_kernels {

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

}  // namespace deinterlace_kernels

// Everything below is compiled for AVX2 and runs only where the processor
// has it; the header above stays baseline.
#pragma GCC push_options
#pragma GCC target("avx2")

namespace deinterlace_kernels {

namespace {

__m256i Load(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

void Store(unsigned char* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The byte average rounds up: (x + y + 1) >> 1. On complements it gives the
// complement of the mean rounded down, (x + y) >> 1, so the kernels keep rows
// complemented and complement each result once.
__m256i Not(__m256i v)
{
    return _mm256_xor_si256(v, _mm256_set1_epi8(-1));
}

// (9 near - far) for 16 byte pairs of one half of the rows, from the low or
// the high 8 bytes of each 128-bit half: maddubs multiplies unsigned bytes
// by signed weights and adds each pair, and the pairs are (near, far) with
// the weights (9, -1).
template <bool kHigh>
__m256i NineNearLessFar(__m256i nearRow, __m256i farRow)
{
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(0xFF09));
    const __m256i pairs =
        kHigh ? _mm256_unpackhi_epi8(nearRow, farRow) : _mm256_unpacklo_epi8(nearRow, farRow);
    return _mm256_maddubs_epi16(pairs, weights);
}

// The low byte of ((9 (up1 + down1) - up3 - down3) >> 4) in each 16-bit lane.
template <bool kHigh>
__m256i FourTaps(__m256i up3, __m256i up1, __m256i down1, __m256i down3)
{
    const __m256i sum =
        _mm256_add_epi16(NineNearLessFar<kHigh>(up1, up3), NineNearLessFar<kHigh>(down1, down3));
    return _mm256_and_si256(_mm256_srai_epi16(sum, 4), _mm256_set1_epi16(0x00FF));
}

}  // namespace

// Each kernel walks strips of kLanes vectors: 64 bytes, so that a strip's
// walk down the frame reads each cache line of it once, then one of 32 bytes.
template <int kLanes>
int FourTapStrips(unsigned char* frame, std::size_t step, int columns, int rows, int x)
{
    for (; x + 32 * kLanes <= columns; x += 32 * kLanes) {
        unsigned char* column = frame + x;
        __m256i up3[kLanes], up1[kLanes], down1[kLanes];
        for (int v = 0; v < kLanes; ++v) {
            up3[v] = Load(column + 32 * v);
            up1[v] = Load(column + 2 * step + 32 * v);
            down1[v] = Load(column + 4 * step + 32 * v);
        }
        for (int i = 3; i < rows - 3; i += 2)
            for (int v = 0; v < kLanes; ++v) {
                const __m256i down3 = Load(column + (i + 3) * step + 32 * v);
                // Unpacking and packing both work within 128-bit halves, so
                // the bytes come back in their order.
                Store(column + i * step + 32 * v,
                      _mm256_packus_epi16(FourTaps<false>(up3[v], up1[v], down1[v], down3),
                                          FourTaps<true>(up3[v], up1[v], down1[v], down3)));
                up3[v] = up1[v];
                up1[v] = down1[v];
                down1[v] = down3;
            }
    }
    return x;
}

template <int kLanes>
int BlurStrips(unsigned char* frame, std::size_t step, int columns, int last, int rows, int x)
{
    for (; x + 32 * kLanes <= columns; x += 32 * kLanes) {
        unsigned char* column = frame + x;
        // (a + 2b + c) >> 2 is the floor mean of b and of the floor mean of a
        // and c; on complements, two rounded-up averages.
        __m256i row[kLanes], below1[kLanes];
        for (int v = 0; v < kLanes; ++v) {
            row[v] = Not(Load(column + step + 32 * v));
            below1[v] = Not(Load(column + 2 * step + 32 * v));
        }
        for (int k = 1; k <= last; ++k) {
            const unsigned char* second = column + std::min(k + 2, rows - 1) * step;
            for (int v = 0; v < kLanes; ++v) {
                const __m256i below2 = Not(Load(second + 32 * v));
                Store(column + k * step + 32 * v,
                      Not(_mm256_avg_epu8(_mm256_avg_epu8(row[v], below2), below1[v])));
                row[v] = below1[v];
                below1[v] = below2;
            }
        }
    }
    return x;
}

int FourTapColumnsAvx2(unsigned char* frame, std::size_t step, int columns, int rows)
{
    if (rows - 3 <= 3)
        return 0;
    return FourTapStrips<1>(frame, step, columns, rows,
                            FourTapStrips<2>(frame, step, columns, rows, 0));
}

int BlurColumnsAvx2(unsigned char* frame, std::size_t step, int columns, int last, int rows)
{
    if (last < 1 || last + 1 >= rows)
        return 0;
    return BlurStrips<1>(frame, step, columns, last, rows,
                         BlurStrips<2>(frame, step, columns, last, rows, 0));
}

}  // namespace deinterlace_kernels

#pragma GCC pop_options
