// A replayed camera's node: answers the calls a V4L2 node takes (attached
// at the seam, v4l2/node_seam.h) from a real camera's description, and
// keeps the drivers' rules while its controls are written:
//   - an integer is clamped to its range and rounded to its step;
//   - a menu index outside the range: ERANGE; an entry the menu skips:
//     EINVAL;
//   - a read-only control: EACCES; so is (as the USB camera driver does) a
//     control that depends on an automatic mode while that mode is on, and
//     its INACTIVE flag follows that mode;
//   - a grabbed control: EBUSY; a button has no value (reading it: EACCES);
//   - an input switch while the source element streams: EBUSY.
// The control classes are enumerated before their controls, as the kernel
// does. Calls it does not answer (buffers, streaming, G_FMT) give ENOTTY:
// the replayed camera's frames come from its own element
// (replay_backend.h). Never included by the system's own code.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "dshow/devices/replay/camera_description.h"
#include "dshow/devices/v4l2/node_seam.h"

namespace replay {

class COM_API ReplayDriver final : public v4l2::NodeDriver {
public:
    // name: the card the driver answers with when the description names
    // none. A description without formats offers YUYV 640 x 480 at 30
    // frames a second, one without inputs one camera input.
    ReplayDriver(CameraDescription description, const std::string& name);

    int Open(const std::string& path, int* handle) override;
    int Call(int handle, unsigned long request, void* arg) override;
    void Close(int handle) override;

    // The source element started (true) or stopped streaming.
    void Streaming(bool on);
    // From now on every call answers ENODEV, as a camera pulled out does
    // (false: plugged in again).
    void Unplug(bool gone);

    // What the driver holds now, for the tests.
    bool Value(std::uint32_t id, std::int64_t* value) const;
    std::int32_t Input() const;
    const CameraDescription& Description() const { return m_camera; }

private:
    int QueryCap(v4l2_capability* cap) const;
    int QueryControl(v4l2_query_ext_ctrl* query) const;
    int QueryOldControl(v4l2_queryctrl* query) const;
    int QueryMenu(v4l2_querymenu* item) const;
    int GetControls(v4l2_ext_controls* controls) const;
    int SetControls(v4l2_ext_controls* controls, bool apply);
    int GetControl(v4l2_control* control) const;
    int SetControl(v4l2_control* control);
    int EnumInput(v4l2_input* input) const;
    int SetInput(const int* index);
    int EnumFormat(v4l2_fmtdesc* format) const;
    int EnumSize(v4l2_frmsizeenum* size) const;
    int EnumInterval(v4l2_frmivalenum* interval) const;

    const Control* Find(std::uint32_t id) const;
    Control* Find(std::uint32_t id);
    // The query as the driver answers it now: INACTIVE as the mode says.
    v4l2_query_ext_ctrl Answer(const Control& control) const;
    // Whether a control is inactive because the mode it follows is on.
    bool HeldByMode(const Control& control) const;
    // 0 with *value as the driver would store it, or the write's errno.
    int Judge(const Control& control, std::int64_t* value) const;

    CameraDescription m_camera;
    std::string m_name;
    mutable std::mutex m_lock;  // the values and the input
    std::atomic<int> m_streams{0};
    std::atomic<bool> m_gone{false};
};

}  // namespace replay
