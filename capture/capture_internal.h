// What the capture library's own parts share and do not export.
#pragma once

#include <cstddef>

#include "orvex.h"
#include "win/win.h"

constexpr int kMaxFilters = 10;
constexpr UINT WM_PERF_FRAME = 7000;
constexpr UINT WM_HOLD_CAMERA = 7002;

// The handle the library's own messages (graph events, device arrivals,
// holds asked for on another thread) are posted to; never a real window.
OrvexWindow* orvexLibraryHandle();

// The filter in stack slot `index` (null for an empty or unknown slot).
COrvexFilter* orvexFilterAt(int index);

// Runs every enabled filter of the stack over one frame; the frame-tap
// filter's callback.
void orvexDispatchFrame(unsigned char* frame);

// The filter half of starting and stopping capture: every pushed filter,
// enabled or not, in stack order.
void orvexStartFilters();
void orvexStopFilters();

// Stopping first closes the stack: frames that arrive after it pass through
// unfiltered, and the frame inside the stack is awaited for at most
// `milliseconds`. False: a filter still holds its frame (it does not
// return), and stopping the graph would wait for it forever. Starting opens
// the stack again, unless a frame is still inside (false).
bool orvexCloseFilterStack(int milliseconds);
bool orvexOpenFilterStack();
// Whether the streaming thread is inside the filter stack now. Once it is
// seen outside a closed stack, the stack's filters are no longer touched by
// it.
bool orvexFrameInFilterStack();

// Copies the NUL-terminated name `from` into an array of `size` bytes, up to
// its terminator and cut to fit. A plain loop rather than a block copy, so
// that ThreadSanitizer checks every byte of a name shared between threads.
inline void orvexCopyName(char* to, const char* from, std::size_t size)
{
    std::size_t n = 0;
    while (n + 1 < size && (to[n] = from[n]) != '\0') ++n;
    to[n] = '\0';
}

// Publishes the geometry of BGR24 frames of width x height to every filter.
void orvexSetImageGeometry(int width, int height);

// For tests: the performance dialog's window and the text of a value field
// by control id (null while it is closed).
struct _GtkWidget;
_GtkWidget* orvexPerformanceDialogWindow();
const char* orvexPerformanceDialogValue(int field);

// The environment under which the device list, read when the library is
// loaded, holds the built-in demo camera and nothing else: envp without the
// device variables, then ORVEX_REAL_DEVICES=0 and ORVEX_DEMO_CAMERA=1. Null
// when envp is that already (or there is no memory). The array is malloc'd;
// its strings are envp's or static.
char** orvexDemoEnvironment(char** envp);

// Reads the protected static geometry for the library's own parts.
struct OrvexFilterAccess {
    static int Width() { return COrvexFilter::imageWidth; }
    static int Height() { return COrvexFilter::imageHeight; }
    static int WidthStep() { return COrvexFilter::imageWidthStep; }
    static int Size() { return COrvexFilter::imageSize; }
    static int PixelCount() { return COrvexFilter::imagePixelCount; }
    static void SetGeometry(int width, int height);
    static void Start(COrvexFilter* f) { f->FilterStart(); }
    static void Stop(COrvexFilter* f) { f->FilterStop(); }
    static void Transform(COrvexFilter* f, unsigned char* frame) { f->Transform(frame); }
};
