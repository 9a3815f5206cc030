// The deinterlace filter's kernels for processors with AVX2, for the modes
// that read each row several times (line averaging reads each once, and its
// row loop streams as fast as a copy). Each walks down strips of byte
// columns, keeping the rows it has read in registers, so that an output row
// costs one load and one store. It returns how many leading columns of every
// row it did (a multiple of 32), and the caller finishes the rest with its
// row loops. The arithmetic is the scalar loops', so every byte comes out the
// same. Call them only when HaveAvx2().
#pragma once

#include <cstddef>

namespace deinterlace_kernels {

bool HaveAvx2();

// The frame's rows are `step` bytes apart; `columns` of each are worked.

// Odd rows 3, 5, ... below rows - 3: (9 (r[i-1] + r[i+1]) - r[i-3] - r[i+3]) >> 4,
// low 8 bits.
int FourTapColumnsAvx2(unsigned char* frame, std::size_t step, int columns, int rows);

// Rows 1 to last: (r[k] + 2 r[k+1] + r[min(k+2, rows-1)]) >> 2, each from the
// incoming rows.
int BlurColumnsAvx2(unsigned char* frame, std::size_t step, int columns, int last, int rows);

}  // namespace deinterlace_kernels
