// What this platform offers beyond the filter graph's interfaces of dshow.h:
// a device's picture controls, the format control's log, the renderers'
// recording and timing, and what the property sheet lends its tests. The
// objects of dshow.h answer these; dshow.h includes this header, so its users
// need no other.
#pragma once

#include <string>
#include <vector>

#include "dshow/dshow.h"

// ---- device controls ---------------------------------------------------------
//
// The picture controls of a video input device (brightness, contrast,
// exposure, ...), as a plain list that a page shows and changes. A value
// takes effect on the device at once. The source filter answers
// QueryInterface(IID_IOrvexDeviceControls), and lists the controls page
// among its pages.

// A button is an action (its value is not kept): setting it to any value
// triggers it.
enum OrvexControlType {
    OrvexControl_Integer,
    OrvexControl_Boolean,
    OrvexControl_Menu,
    OrvexControl_Button
};

struct OrvexControlMenuItem {
    long value;
    std::string name;
};

struct OrvexControlInfo {
    long id = 0;
    std::string name;
    OrvexControlType type = OrvexControl_Integer;
    long minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
    std::vector<OrvexControlMenuItem> menu;  // menu controls: the values allowed
    bool inactive = false;  // has no effect now (another control decides), shown greyed
    bool readOnly = false;  // shows what the device measures or decides; never written
};

// {B0E5C7A2-4F13-4E9D-8C61-3A7F2D9E5B14}
inline constexpr IID IID_IOrvexDeviceControls{
    0xB0E5C7A2, 0x4F13, 0x4E9D, {0x8C, 0x61, 0x3A, 0x7F, 0x2D, 0x9E, 0x5B, 0x14}};

struct IOrvexDeviceControls : IUnknown {
    // Every control with its current value and state, in the device's order.
    virtual HRESULT GetControls(std::vector<OrvexControlInfo>* controls) = 0;
    // E_INVALIDARG for an unknown control or a value outside its range or
    // menu, E_ACCESSDENIED for an inactive or read-only control,
    // HRESULT_FROM_WIN32(ERROR_BUSY) while the device will not take it now;
    // the value then stays. Both calls answer
    // HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED) once the device is gone.
    virtual HRESULT SetControl(long id, long value) = 0;
};

// The name of the device an object belongs to: its source filter and its
// format control answer QueryInterface(IID_IOrvexDeviceName). The property
// sheet, given no caption, carries it in its window's title.
// {5C2E8B71-9A4D-4F36-B1E0-7D3C6A9F2E48}
inline constexpr IID IID_IOrvexDeviceName{
    0x5C2E8B71, 0x9A4D, 0x4F36, {0xB1, 0xE0, 0x7D, 0x3C, 0x6A, 0x9F, 0x2E, 0x48}};

struct IOrvexDeviceName : IUnknown {
    virtual HRESULT GetDeviceName(std::string* name) = 0;
};

// Whether a result says the device is gone (pulled out).
inline bool DeviceGone(HRESULT hr)
{
    return hr == HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
}

// The page of the controls.
// {6E1B4A93-2D78-4C05-B3F6-8A9D0E2C7B51}
inline constexpr CLSID CLSID_OrvexDeviceControlsPage{
    0x6E1B4A93, 0x2D78, 0x4C05, {0xB3, 0xF6, 0x8A, 0x9D, 0x0E, 0x2C, 0x7B, 0x51}};

// The ids and the rules of writing them: dshow/devices/control_rules.h.

// ---- frames brought to a size -------------------------------------------------
//
// The capture graph builder answers QueryInterface(IID_IOrvexFrameFit): a
// stream it renders to an intermediate filter afterwards reaches that
// filter at width x height, whatever the source delivers: the picture cut
// to that aspect around its centre and scaled (dshow/graph/frame_fit.h).
// 0 x 0: as the source delivers it (the default).

// {3C9A51E4-7D02-4B8F-A6E3-15F0C2D84B97}
inline constexpr IID IID_IOrvexFrameFit{
    0x3C9A51E4, 0x7D02, 0x4B8F, {0xA6, 0xE3, 0x15, 0xF0, 0xC2, 0xD8, 0x4B, 0x97}};

struct IOrvexFrameFit : IUnknown {
    // E_INVALIDARG for a side below 0 or above 4096, or one side 0 alone.
    virtual HRESULT FitFramesTo(int width, int height) = 0;
};

// ---- the format control's log --------------------------------------------------
//
// What a capture pin's format control was asked, for tests and diagnostics;
// the control answers QueryInterface(IID_IOrvexFormatLog).

// {7A0C2E51-3B6D-4C0E-9D55-2F1B8E4A6C10}
inline constexpr IID IID_IOrvexFormatLog{
    0x7A0C2E51, 0x3B6D, 0x4C0E, {0x9D, 0x55, 0x2F, 0x1B, 0x8E, 0x4A, 0x6C, 0x10}};

struct IOrvexFormatLog : IUnknown {
    // SetFormat calls since the control was made, accepted or not.
    virtual int SetFormatCalls() = 0;
    // The size asked by call i (0-based); false past the last call.
    virtual bool Attempt(int i, int* width, int* height, bool* accepted) = 0;
};

// ---- frames held back --------------------------------------------------------------
//
// Called on the streaming thread from inside an in-place filter's Transform
// (from a frame callback, say): the buffer being transformed goes no further,
// neither to the renderer nor to its recording, as if Transform had returned
// S_FALSE. Called anywhere else it does nothing.
COM_API void DropSampleInTransform();

// ---- the DV decoder's display size -----------------------------------------------

// By how much a DV decoder at this display size (DVRESOLUTION_*) divides
// each side of the picture: 1, 2, 4 or 8; 0 for no such display size.
COM_API int DVDisplayDivisor(int display);

// ---- property pages ----------------------------------------------------------------

// GetPages for an object with one page: pages lists page alone.
COM_API HRESULT ListOnePage(CAUUID* pages, const CLSID& page);

// For tests: the GtkDialog of the sheet that is open (null when none), and
// each widget by name within it (see the pages for their names).
COM_API void* OpenPropertyFrame();

// ---- the video renderers' recording and timing -----------------------------------

// Finishes the current recording; renderers made from now on record what
// they show (or, without a display, discard) to path, one file (Motion-JPEG
// in streamable Matroska) for all of them, which goes on over their stops
// and starts; null or empty: they record nothing.
COM_API void SetVideoRecordFile(const char* path);
// Ends the recording's file: the last frame written, the file flushed to the
// disk. Renderers record to it no more until a file is named again.
COM_API void FinishVideoRecording();
// The frames written to the file of the current (or last) recording.
COM_API long RecordedVideoFrames();

// What the video renderers saw of their frames, summed over every renderer
// since timing was last switched on. Times are nanoseconds, read from the
// pipeline's clock and the buffers' time stamps.
struct RendererTiming {
    long arrived = 0;       // frames that reached a renderer's input
    long shown = 0;         // drawn (recorded, discarded at their time) by the sink
    long sinkDropped = 0;   // dropped by the sink itself, too late to be shown
    long sequenceGaps = 0;  // frames missing from the numbering the source gave them
    // The pipeline's running time when a frame reached the renderer's input,
    // before any wait for its presentation time, minus its time stamp.
    long long delayMedian = 0, delayP99 = 0, delayMax = 0;
    // The latency the pipeline configured its sinks with (the last run's);
    // -1 when no run got that far.
    long long latency = -1;
    // With a display: frames painted on the window, and the time from a
    // frame's time stamp to the end of its first paint.
    long painted = 0;
    long long paintMedian = 0, paintP99 = 0;
    // When the first frame was shown (painted with a display, taken by the
    // sink at its time without one), on the monotonic clock
    // (std::chrono::steady_clock, CLOCK_MONOTONIC), in ns; -1: none yet.
    long long firstShownAt = -1;
};
// On: clears the figures and times the renderers made from now on; off:
// stops adding to them. A renderer made while it is off costs nothing.
COM_API void KeepRendererTiming(bool on);
COM_API RendererTiming GetRendererTiming();
