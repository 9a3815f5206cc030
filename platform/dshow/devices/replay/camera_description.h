// A real camera as `v4l2-ctl` described it: what
// `v4l2-ctl -D --list-ctrls-menus --list-formats-ext --list-inputs` (or
// `--all`) printed for it, read back into the kernel's own structures so
// that a replayed node answers its calls with them (replay_driver.h).
//
// The text is read as users paste it: a prompt line, a Markdown indent or
// a mail's "> " before each line, tabs expanded to spaces, the control list
// printed twice, sections missing. A line of no known form, or an entry
// that makes no sense (a range upside down, a menu without entries, a size
// of 0 or above 16384), is skipped with one note naming the file and the
// line; the rest of the camera stays. Never included by the system's own
// code.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dshow/dshow.h"

namespace replay {

// One control, as VIDIOC_QUERY_EXT_CTRL answers it (id, type, name, range,
// step, default and flags filled in), its current value and, for a menu or
// an integer menu, the entries the driver answers VIDIOC_QUERYMENU for (a
// menu with gaps lists only those it has).
struct Control {
    v4l2_query_ext_ctrl query{};
    // The default where none was printed; for a menu then its default where
    // that is one of its entries, else its first entry.
    std::int64_t value = 0;
    std::vector<v4l2_querymenu> menu;  // id and index filled in; name or value
};

// One frame size of a pixel format and the intervals listed for it; the
// index and pixel_format fields are left 0 (the driver fills them).
struct FrameSizeEntry {
    v4l2_frmsizeenum size{};
    std::vector<v4l2_frmivalenum> intervals;  // width and height filled in
};

struct PixelFormat {
    v4l2_fmtdesc description{};  // type, flags, description, pixelformat
    std::vector<FrameSizeEntry> sizes;
};

struct CameraDescription {
    // What VIDIOC_QUERYCAP names; empty where the text gave none.
    std::string driver, card, busInfo;
    std::string serial;                // "Serial" of the media driver info, if printed
    std::vector<Control> controls;     // in the order printed, each id once
    std::vector<PixelFormat> formats;  // video capture formats only
    std::vector<v4l2_input> inputs;    // index, name, type, status
    std::int32_t currentInput = 0;     // "Video input : N (...)", else 0
    // Which of the sections v4l2-ctl prints the text held.
    bool hasDriver = false, hasControls = false, hasFormats = false, hasInputs = false;
};

// The largest text read as a description.
constexpr std::size_t kMaxDescriptionBytes = 1 << 20;
constexpr std::uint32_t kMaxDescribedSide = 16384;

// Reads a description. where names the text in notes ("FILE"). Each line
// skipped adds "FILE:LINE: reason" to *notes. false, with *error "FILE: the
// first fault", for a text that is not a description at all: empty, over
// kMaxDescriptionBytes, binary (a NUL byte or invalid UTF-8), or holding
// none of the four sections (driver, controls, formats, inputs).
COM_API bool ParseCameraDescription(std::string_view text, const std::string& where,
                                    CameraDescription* description, std::vector<std::string>* notes,
                                    std::string* error);

// The id of a standard control by the name v4l2-ctl prints for it, the
// older kernels' names included (exposure_auto and auto_exposure,
// white_balance_temperature_auto and white_balance_automatic); 0 for a
// name it does not know.
COM_API std::uint32_t StandardControlId(std::string_view printedName);

// The name the driver gives a control, from the name v4l2-ctl printed: the
// kernel's own for a standard control (that kernel's, where the name
// changed), else the printed words with capitals ("led1_mode": "Led1 Mode").
COM_API std::string DriverControlName(std::string_view printedName);

}  // namespace replay
