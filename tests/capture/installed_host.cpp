// A host of its own, built against an installation through pkg-config: it
// lists the devices, captures from the first without a window, counts frames
// in a filter of its own and takes a snapshot with the library's filter.
#include <orvex.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class FrameCounter : public COrvexFilter {
public:
    std::atomic<int> frames{0};
    std::atomic<int> width{0};

protected:
    void Transform(unsigned char*) override
    {
        width = imageWidth;
        ++frames;
    }
};

// Without a display the library needs a window handle only as a token.
char g_noWindow;

}  // namespace

int main()
{
    for (int i = 0; i < orvexGetSourceCount(); ++i)
        std::printf("device %d: %s\n", i, orvexGetSourceName(i) ? orvexGetSourceName(i) : "?");
    orvexSetResolution(352, 288);
    if (FAILED(orvexInitialize(reinterpret_cast<HWND>(&g_noWindow))))
        return 1;
    FrameCounter counter;
    CSaveBitmapFilter snapshot;
    orvexPushFilter(&counter);
    orvexPushFilter(&snapshot);
    snapshot.SaveBitmap();
    if (FAILED(orvexStartCapture()))
        return 1;
    for (int i = 0; i < 1000 && counter.frames < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    orvexFinalize();
    std::printf("frames: %s, width %d\n", counter.frames >= 10 ? "flowing" : "missing",
                counter.width.load());
    return counter.frames >= 10 ? 0 : 1;
}
