// The filter stack, the frame dispatch and the filters' start and stop.
#include <array>
#include <chrono>
#include <thread>

#include "capture_internal.h"
#include "capture_record.h"

namespace {

// Slots 0 .. count - 1 hold the pushed filters in push order; the rest are
// null. The stack changes only while capture is not running, so the
// streaming thread reads it without a lock.
std::array<COrvexFilter*, kMaxFilters> g_filterStack{};
int g_nFilterCount = 0;

// The stop's gate. Both sequentially consistent: either the streaming
// thread sees the stack closed, or the stopper sees its frame inside.
std::atomic<bool> g_stackClosed{false};
std::atomic<bool> g_frameInStack{false};

void DispatchToFilters(unsigned char* frame);

bool CaptureRunning()
{
    return g_nCaptureState.load(std::memory_order_acquire) == kCaptureRunning;
}

}  // namespace

COrvexFilter::~COrvexFilter() = default;
void COrvexFilter::Transform(unsigned char*) {}
void COrvexFilter::FilterStart() {}
void COrvexFilter::FilterStop() {}

int orvexPushFilter(COrvexFilter* filter)
{
    if (CaptureRunning())
        return orvexReportError("Cannot Push Filter. Capture is Running!");
    if (g_nFilterCount == kMaxFilters)
        return orvexReportError("Filter Stack if Full!");
    g_filterStack[g_nFilterCount] = filter;
    return ++g_nFilterCount;
}

void orvexPopFilter()
{
    if (CaptureRunning()) {
        orvexReportError("Cannot Pop Filter. Capture is Running!");
        return;
    }
    if (g_nFilterCount > 0)
        g_filterStack[--g_nFilterCount] = nullptr;
}

int orvexGetFilterCount()
{
    return g_nFilterCount;
}

COrvexFilter* orvexFilterAt(int index)
{
    return index >= 0 && index < g_nFilterCount ? g_filterStack[index] : nullptr;
}

void orvexDispatchFrame(unsigned char* frame)
{
    g_frameInStack.store(true);
    if (g_stackClosed.load()) {
        // A stop is under way: the frame is not shown or recorded unfiltered.
        DropSampleInTransform();
        g_frameInStack.store(false);
        return;
    }
    DispatchToFilters(frame);
    g_frameInStack.store(false);
}

bool orvexCloseFilterStack(int milliseconds)
{
    g_stackClosed.store(true);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (g_frameInStack.load()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool orvexFrameInFilterStack()
{
    return g_frameInStack.load();
}

bool orvexOpenFilterStack()
{
    if (g_frameInStack.load())
        return false;
    g_stackClosed.store(false);
    return true;
}

namespace {

void DispatchToFilters(unsigned char* frame)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const bool timed = g_hPerfDlg.load(relaxed) != nullptr;
    std::uint64_t tscStart = 0;
    if (timed) {
        g_qpcPrevFrameStart.store(g_qpcFrameStart.load(relaxed), relaxed);
        g_qpcFrameStart.store(QueryPerformanceCounter(), relaxed);
        tscStart = ReadCycleCounter();
    }

    for (int i = 0; i < g_nFilterCount; ++i) {
        COrvexFilter* filter = g_filterStack[i];
        if (filter != nullptr && filter->IsEnabled())
            OrvexFilterAccess::Transform(filter, frame);
    }

    // Tested again: the dialog may have closed during the frame. A frame
    // whose start was not timed (the dialog opened meanwhile) publishes
    // nothing, so a record never pairs an end with a missing start.
    HWND dialog = g_hPerfDlg.load(relaxed);
    if (timed && dialog != nullptr) {
        std::uint64_t tscEnd = ReadCycleCounter();
        g_qpcFrameEnd.store(QueryPerformanceCounter(), relaxed);
        g_tscFrameStart.store(static_cast<std::int64_t>(tscStart), relaxed);
        g_tscFrameEnd.store(static_cast<std::int64_t>(tscEnd), relaxed);
        PostMessage(dialog, WM_PERF_FRAME, 0, 0);
    }
}

}  // namespace

void orvexStartFilters()
{
    for (int i = 0; i < g_nFilterCount; ++i)
        if (g_filterStack[i] != nullptr)
            OrvexFilterAccess::Start(g_filterStack[i]);
}

void orvexStopFilters()
{
    for (int i = 0; i < g_nFilterCount; ++i)
        if (g_filterStack[i] != nullptr)
            OrvexFilterAccess::Stop(g_filterStack[i]);
}
