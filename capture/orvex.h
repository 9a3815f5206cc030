// The capture library's exported interface: the host program's whole view of
// it. Frames reach the host as bottom-up BGR24 buffers (rows padded to 4
// bytes, the first row in memory shown at the bottom) and run, in place,
// through a stack of up to ten filters derived from COrvexFilter.
#pragma once

#include <atomic>
#include <mutex>

#include "com/hresult.h"
#include "win/win.h"

#define ORVEX_API __attribute__((visibility("default")))

class ORVEX_API COrvexFilter {
public:
    COrvexFilter() = default;
    COrvexFilter(const COrvexFilter& other) : enabled(other.enabled.load()) {}
    COrvexFilter& operator=(const COrvexFilter& other)
    {
        enabled.store(other.enabled.load());
        return *this;
    }
    virtual ~COrvexFilter();

    int IsEnabled() const { return enabled.load(std::memory_order_relaxed); }
    // May be called from any thread; takes effect from the next frame.
    void SetEnable(int enable) { enabled.store(enable, std::memory_order_relaxed); }

protected:
    // Non-zero: the frame dispatch calls Transform.
    std::atomic<int> enabled{1};

    // One frame, changed in place; runs on the streaming thread.
    virtual void Transform(unsigned char* frame);
    // Capture starts: no frame arrives before every filter's start returned.
    virtual void FilterStart();
    // Capture stopped. May come without a start, or twice in a row.
    virtual void FilterStop();

    // The frame geometry, 0 until a device accepted a frame size.
    static int imageWidth;
    static int imageHeight;
    static int imageChannels;
    static int imageBitDepth;
    static int imageByteDepth;
    static int imageAlign;
    static int imagePixelCount;
    static int imagePixelSize;
    static int imageWidthStep;  // 3 * width rounded up to a multiple of 4
    static int imageSize;       // 3 * width * height, not imageWidthStep * height

    friend struct OrvexFilterAccess;
};

// A ready-made filter that writes the next frame reaching it to a 24-bit
// uncompressed BMP file when asked to, and otherwise leaves every frame as it
// is. Pushed on the stack, it saves the frame as the filters below it left it.
// The file is created, or replaced, when the frame arrives; a file that cannot
// be written is given up without a message.
class ORVEX_API CSaveBitmapFilter : public COrvexFilter {
public:
    // Longest file name, in bytes of UTF-8.
    static constexpr int kMaxFileName = 254;

    // Enabled, nothing requested, the name "capture.bmp" (relative names are
    // taken from the working folder when the frame is written).
    CSaveBitmapFilter();
    // Copy the enabled flag, the request and the name.
    CSaveBitmapFilter(const CSaveBitmapFilter& other);
    CSaveBitmapFilter& operator=(const CSaveBitmapFilter& other);
    ~CSaveBitmapFilter() override;

    // Asks for the next frame, written to the current name. Several requests
    // before that frame give one file.
    void SaveBitmap();
    // Lets the user choose the file in a modal save dialog, then asks for the
    // next frame. A name without the extension .bmp gets it appended;
    // cancelling changes nothing. Frames go on flowing meanwhile. UI thread.
    void ShowSaveFileDlg();
    // Copies the current name into name (size bytes, NUL-terminated, cut to
    // fit; kMaxFileName + 1 bytes hold any) and returns its length; -1 for a
    // null buffer or a size below 1. Any thread.
    int GetFileName(char* name, int size) const;

protected:
    void Transform(unsigned char* frame) override;
    void FilterStart() override;
    void FilterStop() override;

    // Non-zero: the next frame that reaches Transform is written.
    std::atomic<int> m_bSaveRequested{0};

private:
    // NUL-terminated UTF-8. The UI thread changes it only while holding
    // m_nameLock and raises the request after; the streaming thread only
    // tries the lock, so a frame never waits for the dialog, and a name it
    // reads is always whole.
    char m_szFileName[kMaxFileName + 1];
    mutable std::mutex m_nameLock;
};

extern "C" {

// ---- capture control --------------------------------------------------------
// A window handle is the host's GtkWindow (see win/window.h). All of these
// run on the UI thread.

// Builds the capture graph for the current device, its video shown in
// window. Once per load of the library.
ORVEX_API HRESULT orvexInitialize(HWND window);
// Stops capture, tears the graph down and empties the device list.
ORVEX_API void orvexFinalize();
// Starts every pushed filter, then the graph. 0, or E_FAIL without a graph.
ORVEX_API HRESULT orvexStartCapture();
// Stops the graph, then every pushed filter. Always 0.
ORVEX_API HRESULT orvexStopCapture();
// Chooses device index; rebuilds the graph (and restarts capture) when one
// was built.
ORVEX_API HRESULT orvexSetSource(int index);
ORVEX_API int orvexIsRunning();
ORVEX_API int orvexIsSourceCrossBar();

// ---- the video window ---------------------------------------------------------

// Makes the video fill the host window's client area; the host calls it
// whenever its window moves or changes size.
ORVEX_API HRESULT orvexResizeVideoWindow();
ORVEX_API void orvexToggleFullScreen();
ORVEX_API int orvexIsFullScreen();
// Graphs built from now on record the video they show (without a display:
// the video they would show) to path: Motion-JPEG in streamable Matroska,
// which plays up to its last frame however the program ends. Capture stopped
// and started again, or another device, goes on in the same file, at the
// size of its first frame; orvexFinalize ends it. Null or empty: nothing is
// recorded from now on. Naming a file finishes the recording before.
ORVEX_API void orvexRecordVideo(const char* path);
// The frames written to the recording's file so far (or, once
// orvexFinalize has ended it, in all).
ORVEX_API long orvexRecordedFrames();

// What the video renderer saw of its frames, summed over every graph built
// since orvexKeepPathStats(1). Times in nanoseconds, from the pipeline's
// clock and the frames' time stamps.
struct OrvexPathStats {
    long arrived;       // frames that reached the renderer
    long shown;         // drawn (or recorded) by it
    long sinkDropped;   // dropped by the renderer as too late
    long sequenceGaps;  // frames the device numbered but never delivered
    // The running time when a frame reached the renderer, before any wait
    // for its presentation time, minus its capture time stamp.
    long long delayMedian, delayP99, delayMax;
    long long latency;  // the pipeline's configured latency; -1: not known
    long painted;       // with a window: frames painted, and capture to paint
    long long paintMedian, paintP99;
    // When the first frame was shown (painted in a window), CLOCK_MONOTONIC
    // in ns; -1: none yet.
    long long firstShownAt;
};
// 1: from zero, for the graphs built from now on; 0: no more.
ORVEX_API void orvexKeepPathStats(int on);
ORVEX_API OrvexPathStats orvexGetPathStats();

// Pushes a filter (which may be null) on top of the stack. Returns the new
// count, or the error box's result when capture runs or the stack is full.
ORVEX_API int orvexPushFilter(COrvexFilter* filter);
// Removes the last pushed filter without stopping or destroying it.
ORVEX_API void orvexPopFilter();
ORVEX_API int orvexGetFilterCount();

// The frame size asked of the next device bound (320 x 240 at load); the
// nearest size the device accepts replaces it.
ORVEX_API void orvexSetResolution(int width, int height);
// The video input devices found when the library was loaded (at most ten).
ORVEX_API int orvexGetSourceCount();
// The UTF-8 name of device index (0..9), owned by the library; null for an
// empty slot or a device whose name could not be read.
ORVEX_API const char* orvexGetSourceName(int index);
ORVEX_API int orvexGetCurrentSource();

// ---- holding the camera still --------------------------------------------------
// A camera's automatic modes (exposure, white balance, gain, focus) change the
// whole picture by themselves; a host that compares frames with a reference
// picture holds them while it does.

// 1: switches every automatic mode the bound camera runs to manual at the
// value it has reached, so the picture stays as it is now; a mode already
// manual (the user's) stays as it is. 0: gives the modes back as they were
// before the hold, but for those the user has changed since. Capture
// stopping, another device or format, and orvexFinalize give them back too.
// Any thread: from another thread than the UI thread it is done by the UI
// thread's loop, on the camera bound when it was asked for.
ORVEX_API void orvexHoldCamera(int hold);
// 1 while the bound camera's modes are held.
ORVEX_API int orvexIsCameraHeld();
// 1 while the bound camera runs automatic modes that are not held: its
// picture may still be changing by itself. Any thread.
ORVEX_API int orvexCameraAdjusts();
// The modes held since the library was loaded, by name, in the order first
// held ("exposure, white balance"); empty when none was. UI thread.
ORVEX_API const char* orvexHeldModeNames();
// The power-line frequency last set on a camera for the user's region, and
// where the region came from ("50 Hz, from the locale de_DE.UTF-8"); empty
// when none was. A camera whose power-line control the user or the
// camera's settings set keeps it. UI thread.
ORVEX_API const char* orvexMainsChosen();

// ---- device dialogs ------------------------------------------------------------
// Each opens a modal sheet over the host window and returns once it is closed.

// The current device's own pages (its picture controls). Capture goes on
// meanwhile, and what the pages change shows at once.
ORVEX_API void orvexShowPropertiesDlg();
// The format of the device's capture pin (or a DV decoder's display size):
// capture stops, the graph behind the device is taken apart, the sheet is
// shown and the graph built again in the format chosen; capture then runs,
// also when it was stopped before, with the host window and the filters'
// frame geometry at the new size. A format that cannot be captured gives
// three error boxes and the device opened anew at the size the request
// gives (E_FAIL). 0, E_FAIL without a device format, or a step's failure.
ORVEX_API HRESULT orvexShowResolutionDlg();
// The input selection of a capture board (see orvexIsSourceCrossBar).
// Capture goes on meanwhile; an input chosen shows at once.
ORVEX_API void orvexShowCrossBarDlg();

// Opens the performance dialog and returns when it is closed; while it is
// open, a second call brings it to the front. The host's windows stay usable.
ORVEX_API void orvexShowPerformanceDlg();
// A row of the host's own in the performance dialog, below the library's:
// label (1 to 40 bytes) and text (at most 200 bytes), UTF-8 without control
// characters, shown from the next frame on. The same label again replaces
// its text; text null removes the row. At most 4 rows. 0, or -1 for a bad
// label or text or a fifth row. Any thread.
ORVEX_API int orvexSetPerformanceNote(const char* label, const char* text);

// ---- the demo camera -----------------------------------------------------------

// Runs the program again at once (execve of /proc/self/exe with argv), with
// the built-in demo camera as its only device: envp without the device
// variables, then ORVEX_REAL_DEVICES=0 and ORVEX_DEMO_CAMERA=1. The device
// list is read when the library is loaded, so a program calls this before
// anything else, at the latest first thing in main; it uses nothing the
// library's load sets up and may be called from the program's
// .preinit_array. Returns only when envp is that environment already (so a
// program never restarts twice), or when the program cannot be run again,
// said in one line on standard error after "program: ".
ORVEX_API void orvexRestartWithDemoCamera(const char* program, char** argv, char** envp);

// The library's error box: a printf-style message captioned "Orvex - ERROR".
// Returns the box's result (1 when confirmed).
ORVEX_API int orvexReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // extern "C"
