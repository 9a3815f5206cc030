// The kernel's camera structures as the pages see them: controls, menus,
// inputs, formats, frame sizes and frame rates, and the errors of its calls
// as result codes. Plain translation, no device: the calls themselves are in
// v4l2_node.h. Never included by the system's own code.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dshow/devices/device_format.h"
#include "dshow/dshow.h"

namespace v4l2 {

// A control as the device controls page shows it, its value still to be
// read; false for what the page does not show: control classes, disabled
// controls, strings, bitmasks, arrays and compound controls.
COM_API bool ControlFromQuery(const v4l2_query_ext_ctrl& query, OrvexControlInfo* control);
// The same query from the older call (drivers without the extended one).
COM_API v4l2_query_ext_ctrl ExtendedQuery(const v4l2_queryctrl& query);
// Whether the control's items are to be asked for one by one.
COM_API bool HasMenu(const v4l2_query_ext_ctrl& query);
// One item of a menu (its name) or an integer menu (its number as text).
COM_API OrvexControlMenuItem MenuItemFromQuery(const v4l2_querymenu& item, bool integerMenu);
// Whether a control's value is kept in 64 bits (and read as such).
COM_API bool Is64Bit(const v4l2_query_ext_ctrl& query);

// An input of the device, as its crossbar lists it.
using Input = DeviceInput;
COM_API Input InputFromQuery(const v4l2_input& input);

// The type of a pixel format as the format page names it: "YUY2" for the
// packed 4:2:2 frames most cameras send, "MJPG" for Motion-JPEG (and plain
// JPEG), else the four-character code.
COM_API std::string TypeOfPixelFormat(std::uint32_t pixelformat);
// The caps media and raw format name a pixel format is read with; false for
// formats the source element cannot deliver.
COM_API bool CapsOfPixelFormat(std::uint32_t pixelformat, std::string* media, std::string* format);

// The frame sizes of one frame-size enumeration (every entry it gave): the
// discrete sizes as they are; for a stepwise or continuous range, the
// smallest and largest and the common sizes between them that the steps
// reach, smallest first.
COM_API std::vector<FrameSize> SizesFromEnumeration(const std::vector<v4l2_frmsizeenum>& entries);

// A frame rate as a fraction (frames per second numerator / denominator).
using Rate = FrameRate;
// The frame rates of one frame-interval enumeration, fastest first: the
// discrete intervals inverted; for a stepwise or continuous range, the
// fastest and slowest and the common rates between them.
COM_API std::vector<Rate> RatesFromEnumeration(const std::vector<v4l2_frmivalenum>& entries);

// One format the device offers: a type, a size and a rate.
struct Format {
    std::uint32_t pixelformat = 0;
    std::string type;
    FrameSize size;
    Rate rate;
};

// What an errno of a call on the node means: EBUSY busy
// (HRESULT_FROM_WIN32(ERROR_BUSY)), ERANGE and EINVAL E_INVALIDARG,
// EACCES and EPERM E_ACCESSDENIED, ENODEV, ENOENT and ENXIO a device that
// is gone (HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED)), ENOTTY
// E_NOTIMPL (the node has no such call), anything else E_FAIL.
COM_API HRESULT ResultOfErrno(int error);

}  // namespace v4l2
