// Preloaded into the program by the exit-path test: a frame filter that
// stops returning. The game's smoothing asks for its scratch size once per
// pass of every frame (with CleanSize 1, once a frame); from call
// ORVEX_STUCK_AFTER on, that call never returns.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "ipp/ipp.h"

namespace {

std::atomic<long> g_calls{0};

long StuckAfter()
{
    const char* text = std::getenv("ORVEX_STUCK_AFTER");
    return text ? std::atol(text) : 60;
}

}  // namespace

extern "C" IppStatus ippiPyrDownGetBufSize_Gauss5x5(int roiWidth, IppDataType dataType,
                                                    int channels, int* pBufSize)
{
    using Real = IppStatus (*)(int, IppDataType, int, int*);
    static const Real real =
        reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ippiPyrDownGetBufSize_Gauss5x5"));
    static const long stuckAfter = StuckAfter();
    if (++g_calls >= stuckAfter)
        for (;;) pause();
    return real(roiWidth, dataType, channels, pBufSize);
}
