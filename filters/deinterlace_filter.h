// The deinterlace filter: keeps the even rows of the frame (one video field)
// and rebuilds the odd rows from them by one of three interpolations, or blurs
// the frame vertically. It works on the raw bytes of each row, padding
// included, and knows nothing of colour channels. A host compiles it into
// itself and pushes it on the stack like any filter of its own.
#pragma once

#include <atomic>
#include <cstdint>

#include "orvex.h"

class CDeinterlaceFilter : public COrvexFilter {
public:
    enum Mode : int {
        kLineCopy = 0,     // each odd row a copy of the even row before it
        kBlur = 1,         // vertical [1 2 1] / 4, in blocks of 8 rows
        kLineAverage = 2,  // each odd row the mean of its two neighbours
        kFourTap = 3,      // (9 (r[i-1] + r[i+1]) - r[i-3] - r[i+3]) / 16
    };

    CDeinterlaceFilter() = default;

    int GetMode() const { return mode.load(std::memory_order_relaxed); }
    // From any thread; the next frame uses it. A value other than 1 to 3
    // works as line copy.
    void SetMode(int newMode) { mode.store(newMode, std::memory_order_relaxed); }

protected:
    void Transform(unsigned char* frame) override;
    void FilterStart() override {}
    void FilterStop() override {}

    std::atomic<std::int32_t> mode{kLineCopy};
};

namespace deinterlace {

// The filter's work on a frame of `rows` rows of `rowBytes` bytes, in place.
// Every formula reads the frame as it was before the call. Frames too short
// for a mode (two rows or fewer for line copy and averaging, six for the four
// taps, nine for the blur) are left as they are.
void Apply(unsigned char* frame, int rowBytes, int rows, int mode);

// The same without the processor-specific kernels, as on a processor that
// lacks them.
void ApplyPortable(unsigned char* frame, int rowBytes, int rows, int mode);

// The same, byte by byte in the order the formulas are stated (the blur in
// tiles of 8 rows by 8 bytes): the plain reference that Apply must equal.
void ApplyReference(unsigned char* frame, int rowBytes, int rows, int mode);

}  // namespace deinterlace
