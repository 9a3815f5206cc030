// A replayed camera's node.
#include "dshow/devices/replay/replay_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace replay {

namespace {

constexpr std::uint32_t kNextFlags = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;

// A control that has no effect while a mode control decides for it: it
// may be written only while the mode's value is one of `manual` (a bit per
// value), as the USB camera driver's master controls have it.
struct ModeRule {
    std::uint32_t control;
    std::uint32_t mode;
    std::uint32_t manual;
};
constexpr ModeRule kModeRules[] = {
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO,
     (1u << V4L2_EXPOSURE_MANUAL) | (1u << V4L2_EXPOSURE_SHUTTER_PRIORITY)},
    {V4L2_CID_IRIS_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO,
     (1u << V4L2_EXPOSURE_MANUAL) | (1u << V4L2_EXPOSURE_APERTURE_PRIORITY)},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, 1u << 0},
    {V4L2_CID_RED_BALANCE, V4L2_CID_AUTO_WHITE_BALANCE, 1u << 0},
    {V4L2_CID_BLUE_BALANCE, V4L2_CID_AUTO_WHITE_BALANCE, 1u << 0},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, 1u << 0},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, 1u << 0},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, 1u << 0},
    {V4L2_CID_CHROMA_GAIN, V4L2_CID_CHROMA_AGC, 1u << 0},
};

const char* ClassName(std::uint32_t ctrlClass)
{
    switch (ctrlClass) {
        case V4L2_CTRL_CLASS_USER:
            return "User Controls";
        case V4L2_CTRL_CLASS_CAMERA:
            return "Camera Controls";
        case V4L2_CTRL_CLASS_CODEC:
            return "Codec Controls";
        case V4L2_CTRL_CLASS_IMAGE_SOURCE:
            return "Image Source Controls";
        case V4L2_CTRL_CLASS_IMAGE_PROC:
            return "Image Processing Controls";
        case V4L2_CTRL_CLASS_JPEG:
            return "JPEG Compression Controls";
        default:
            return "Controls";
    }
}

// The control-class entry the kernel enumerates before a class's controls.
Control ClassControl(std::uint32_t ctrlClass)
{
    Control c;
    c.query.id = ctrlClass | 1;
    c.query.type = V4L2_CTRL_TYPE_CTRL_CLASS;
    c.query.flags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
    std::strncpy(c.query.name, ClassName(ctrlClass), sizeof c.query.name - 1);
    return c;
}

bool IsMenu(std::uint32_t type)
{
    return type == V4L2_CTRL_TYPE_MENU || type == V4L2_CTRL_TYPE_INTEGER_MENU;
}

bool HasNoValue(const v4l2_query_ext_ctrl& q)
{
    return q.type == V4L2_CTRL_TYPE_BUTTON || q.type == V4L2_CTRL_TYPE_CTRL_CLASS ||
           (q.flags & V4L2_CTRL_FLAG_WRITE_ONLY);
}

bool Is64(const v4l2_query_ext_ctrl& q)
{
    return q.type == V4L2_CTRL_TYPE_INTEGER64;
}

// The kernel's rounding of an integer write: to the nearest step from the
// minimum, within the range.
std::int64_t RoundToRange(std::int64_t v, const v4l2_query_ext_ctrl& q)
{
    const std::int64_t step = q.step > 0 ? static_cast<std::int64_t>(q.step) : 1;
    if (v >= q.maximum - step / 2)
        v = q.maximum;
    else
        v += step / 2;
    v = std::clamp<std::int64_t>(v, q.minimum, q.maximum);
    return q.minimum + step * ((v - q.minimum) / step);
}

template <class Char, std::size_t N>
void CopyName(Char (&to)[N], const std::string& from)
{
    std::memset(to, 0, N);
    std::memcpy(to, from.data(), std::min(from.size(), N - 1));
}

// What a description that lists no formats offers, and what a format
// listed without sizes offers.
PixelFormat MakeDefaultFormat()
{
    PixelFormat f;
    f.description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.description.pixelformat = V4L2_PIX_FMT_YUYV;
    CopyName(f.description.description, "YUYV 4:2:2");
    FrameSizeEntry size;
    size.size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    size.size.discrete = {640, 480};
    v4l2_frmivalenum rate{};
    rate.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    rate.width = 640;
    rate.height = 480;
    rate.discrete = {1, 30};
    size.intervals.push_back(rate);
    f.sizes.push_back(size);
    return f;
}

const PixelFormat& DefaultFormat()
{
    static const PixelFormat format = MakeDefaultFormat();
    return format;
}

// Whether a listed size entry covers width x height.
bool Covers(const v4l2_frmsizeenum& s, std::uint32_t width, std::uint32_t height)
{
    if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE)
        return s.discrete.width == width && s.discrete.height == height;
    const v4l2_frmsize_stepwise& w = s.stepwise;
    const auto on = [](std::uint32_t v, std::uint32_t lo, std::uint32_t hi, std::uint32_t step) {
        return v >= lo && v <= hi && (step <= 1 || (v - lo) % step == 0);
    };
    return on(width, w.min_width, w.max_width, w.step_width) &&
           on(height, w.min_height, w.max_height, w.step_height);
}

}  // namespace

ReplayDriver::ReplayDriver(CameraDescription description, const std::string& name)
    : m_camera(std::move(description)), m_name(name)
{
    if (m_camera.formats.empty())
        m_camera.formats.push_back(DefaultFormat());
    if (m_camera.inputs.empty()) {
        v4l2_input camera{};
        CopyName(camera.name, "Camera 1");
        camera.type = V4L2_INPUT_TYPE_CAMERA;
        m_camera.inputs.push_back(camera);
    }
    for (std::size_t i = 0; i < m_camera.inputs.size(); ++i)
        m_camera.inputs[i].index = static_cast<std::uint32_t>(i);
    if (m_camera.currentInput < 0 ||
        m_camera.currentInput >= static_cast<std::int32_t>(m_camera.inputs.size()))
        m_camera.currentInput = 0;
    // The kernel enumerates by id, each class's entry first.
    std::vector<Control>& controls = m_camera.controls;
    std::vector<std::uint32_t> classes;
    for (const Control& c : controls)
        if (c.query.type != V4L2_CTRL_TYPE_CTRL_CLASS)
            classes.push_back(V4L2_CTRL_ID2WHICH(c.query.id));
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    for (std::uint32_t ctrlClass : classes)
        if (Find(ctrlClass | 1) == nullptr)
            controls.push_back(ClassControl(ctrlClass));
    std::stable_sort(controls.begin(), controls.end(),
                     [](const Control& a, const Control& b) { return a.query.id < b.query.id; });
}

int ReplayDriver::Open(const std::string&, int* handle)
{
    *handle = 0;
    return m_gone ? ENODEV : 0;
}

void ReplayDriver::Close(int) {}

void ReplayDriver::Streaming(bool on)
{
    m_streams += on ? 1 : -1;
}

void ReplayDriver::Unplug(bool gone)
{
    m_gone = gone;
}

int ReplayDriver::Call(int, unsigned long request, void* arg)
{
    if (m_gone)
        return ENODEV;
    if (arg == nullptr)
        return EFAULT;
    const std::lock_guard<std::mutex> hold(m_lock);
    switch (request) {
        case VIDIOC_QUERYCAP:
            return QueryCap(static_cast<v4l2_capability*>(arg));
        case VIDIOC_QUERY_EXT_CTRL:
            return QueryControl(static_cast<v4l2_query_ext_ctrl*>(arg));
        case VIDIOC_QUERYCTRL:
            return QueryOldControl(static_cast<v4l2_queryctrl*>(arg));
        case VIDIOC_QUERYMENU:
            return QueryMenu(static_cast<v4l2_querymenu*>(arg));
        case VIDIOC_G_EXT_CTRLS:
            return GetControls(static_cast<v4l2_ext_controls*>(arg));
        case VIDIOC_S_EXT_CTRLS:
            return SetControls(static_cast<v4l2_ext_controls*>(arg), true);
        case VIDIOC_TRY_EXT_CTRLS:
            return SetControls(static_cast<v4l2_ext_controls*>(arg), false);
        case VIDIOC_G_CTRL:
            return GetControl(static_cast<v4l2_control*>(arg));
        case VIDIOC_S_CTRL:
            return SetControl(static_cast<v4l2_control*>(arg));
        case VIDIOC_ENUMINPUT:
            return EnumInput(static_cast<v4l2_input*>(arg));
        case VIDIOC_G_INPUT:
            *static_cast<int*>(arg) = m_camera.currentInput;
            return 0;
        case VIDIOC_S_INPUT:
            return SetInput(static_cast<const int*>(arg));
        case VIDIOC_ENUM_FMT:
            return EnumFormat(static_cast<v4l2_fmtdesc*>(arg));
        case VIDIOC_ENUM_FRAMESIZES:
            return EnumSize(static_cast<v4l2_frmsizeenum*>(arg));
        case VIDIOC_ENUM_FRAMEINTERVALS:
            return EnumInterval(static_cast<v4l2_frmivalenum*>(arg));
        default:
            return ENOTTY;
    }
}

int ReplayDriver::QueryCap(v4l2_capability* cap) const
{
    *cap = {};
    CopyName(cap->driver, m_camera.driver.empty() ? std::string("replay") : m_camera.driver);
    CopyName(cap->card, m_camera.card.empty() ? m_name : m_camera.card);
    CopyName(cap->bus_info, m_camera.busInfo.empty() ? "replay:" + m_name : m_camera.busInfo);
    cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
    cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
    return 0;
}

const Control* ReplayDriver::Find(std::uint32_t id) const
{
    for (const Control& c : m_camera.controls)
        if (c.query.id == id)
            return &c;
    return nullptr;
}

Control* ReplayDriver::Find(std::uint32_t id)
{
    for (Control& c : m_camera.controls)
        if (c.query.id == id)
            return &c;
    return nullptr;
}

bool ReplayDriver::HeldByMode(const Control& control) const
{
    for (const ModeRule& rule : kModeRules) {
        if (rule.control != control.query.id)
            continue;
        const Control* mode = Find(rule.mode);
        if (mode == nullptr)
            return false;
        return mode->value < 0 || mode->value > 31 || !(rule.manual & (1u << mode->value));
    }
    return false;
}

v4l2_query_ext_ctrl ReplayDriver::Answer(const Control& control) const
{
    v4l2_query_ext_ctrl q = control.query;
    for (const ModeRule& rule : kModeRules)
        if (rule.control == q.id && Find(rule.mode) != nullptr) {
            q.flags &= ~V4L2_CTRL_FLAG_INACTIVE;
            if (HeldByMode(control))
                q.flags |= V4L2_CTRL_FLAG_INACTIVE;
        }
    return q;
}

int ReplayDriver::QueryControl(v4l2_query_ext_ctrl* query) const
{
    const std::uint32_t id = query->id & ~kNextFlags;
    const Control* found = nullptr;
    if (query->id & kNextFlags) {
        for (const Control& c : m_camera.controls)
            if (c.query.id > id) {
                found = &c;
                break;
            }
    } else {
        found = Find(id);
    }
    if (found == nullptr)
        return EINVAL;
    *query = Answer(*found);
    return 0;
}

int ReplayDriver::QueryOldControl(v4l2_queryctrl* query) const
{
    v4l2_query_ext_ctrl q{};
    q.id = query->id;
    if (const int e = QueryControl(&q); e != 0)
        return e;
    *query = {};
    query->id = q.id;
    query->type = q.type;
    std::memcpy(query->name, q.name, sizeof query->name);
    query->name[sizeof query->name - 1] = '\0';
    query->minimum = static_cast<__s32>(q.minimum);
    query->maximum = static_cast<__s32>(q.maximum);
    query->step = static_cast<__s32>(q.step);
    query->default_value = static_cast<__s32>(q.default_value);
    query->flags = q.flags;
    return 0;
}

int ReplayDriver::QueryMenu(v4l2_querymenu* item) const
{
    const Control* c = Find(item->id);
    if (c == nullptr || !IsMenu(c->query.type))
        return EINVAL;
    for (const v4l2_querymenu& entry : c->menu)
        if (entry.index == item->index) {
            *item = entry;
            item->id = c->query.id;
            return 0;
        }
    return EINVAL;
}

int ReplayDriver::Judge(const Control& control, std::int64_t* value) const
{
    const v4l2_query_ext_ctrl& q = control.query;
    if (q.type == V4L2_CTRL_TYPE_CTRL_CLASS || (q.flags & V4L2_CTRL_FLAG_READ_ONLY) ||
        HeldByMode(control))
        return EACCES;
    if (q.flags & V4L2_CTRL_FLAG_GRABBED)
        return EBUSY;
    switch (q.type) {
        case V4L2_CTRL_TYPE_BUTTON:
            *value = 0;
            return 0;
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU:
            if (*value < q.minimum || *value > q.maximum)
                return ERANGE;
            for (const v4l2_querymenu& entry : control.menu)
                if (entry.index == *value)
                    return 0;
            return EINVAL;
        case V4L2_CTRL_TYPE_BITMASK:
            return (static_cast<std::uint64_t>(*value) & ~static_cast<std::uint64_t>(q.maximum))
                       ? ERANGE
                       : 0;
        case V4L2_CTRL_TYPE_INTEGER:
        case V4L2_CTRL_TYPE_INTEGER64:
        case V4L2_CTRL_TYPE_BOOLEAN:
            *value = RoundToRange(*value, q);
            return 0;
        default:
            return EINVAL;  // strings and compound controls are not replayed
    }
}

int ReplayDriver::GetControls(v4l2_ext_controls* controls) const
{
    if (controls->count > V4L2_CID_MAX_CTRLS || (controls->count && !controls->controls))
        return EINVAL;
    for (__u32 i = 0; i < controls->count; ++i) {
        v4l2_ext_control& one = controls->controls[i];
        const Control* c = Find(one.id);
        const int e = c == nullptr ? EINVAL : HasNoValue(c->query) ? EACCES : 0;
        if (e != 0) {
            controls->error_idx = i;
            return e;
        }
        const std::int64_t v =
            controls->which == V4L2_CTRL_WHICH_DEF_VAL ? c->query.default_value : c->value;
        if (Is64(c->query))
            one.value64 = v;
        else
            one.value = static_cast<__s32>(v);
    }
    return 0;
}

int ReplayDriver::SetControls(v4l2_ext_controls* controls, bool apply)
{
    if (controls->count > V4L2_CID_MAX_CTRLS || (controls->count && !controls->controls) ||
        controls->which == V4L2_CTRL_WHICH_DEF_VAL)
        return EINVAL;
    // All or nothing: every value judged before any is stored.
    std::vector<std::int64_t> values(controls->count);
    for (__u32 i = 0; i < controls->count; ++i) {
        const v4l2_ext_control& one = controls->controls[i];
        const Control* c = Find(one.id);
        values[i] = c && Is64(c->query) ? one.value64 : one.value;
        const int e = c == nullptr ? EINVAL : Judge(*c, &values[i]);
        if (e != 0) {
            controls->error_idx = apply ? controls->count : i;
            return e;
        }
    }
    for (__u32 i = 0; i < controls->count; ++i) {
        Control* c = Find(controls->controls[i].id);
        if (Is64(c->query))
            controls->controls[i].value64 = values[i];
        else
            controls->controls[i].value = static_cast<__s32>(values[i]);
        if (apply && c->query.type != V4L2_CTRL_TYPE_BUTTON)
            c->value = values[i];
    }
    return 0;
}

int ReplayDriver::GetControl(v4l2_control* control) const
{
    const Control* c = Find(control->id);
    if (c == nullptr || Is64(c->query))
        return EINVAL;
    if (HasNoValue(c->query))
        return EACCES;
    control->value = static_cast<__s32>(c->value);
    return 0;
}

int ReplayDriver::SetControl(v4l2_control* control)
{
    const Control* c = Find(control->id);
    if (c == nullptr || Is64(c->query))
        return EINVAL;
    v4l2_ext_control one{};
    one.id = control->id;
    one.value = control->value;
    v4l2_ext_controls all{};
    all.which = V4L2_CTRL_WHICH_CUR_VAL;
    all.count = 1;
    all.controls = &one;
    const int e = SetControls(&all, true);
    if (e == 0)
        control->value = one.value;
    return e;
}

int ReplayDriver::EnumInput(v4l2_input* input) const
{
    if (input->index >= m_camera.inputs.size())
        return EINVAL;
    *input = m_camera.inputs[input->index];
    return 0;
}

int ReplayDriver::SetInput(const int* index)
{
    if (*index < 0 || static_cast<std::size_t>(*index) >= m_camera.inputs.size())
        return EINVAL;
    if (m_streams > 0 && *index != m_camera.currentInput)
        return EBUSY;
    m_camera.currentInput = *index;
    return 0;
}

int ReplayDriver::EnumFormat(v4l2_fmtdesc* format) const
{
    if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || format->index >= m_camera.formats.size())
        return EINVAL;
    const std::uint32_t index = format->index;
    *format = m_camera.formats[index].description;
    format->index = index;
    format->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return 0;
}

int ReplayDriver::EnumSize(v4l2_frmsizeenum* size) const
{
    for (const PixelFormat& f : m_camera.formats) {
        if (f.description.pixelformat != size->pixel_format)
            continue;
        const std::uint32_t index = size->index;
        if (f.sizes.empty() && index == 0) {  // the text listed the format alone
            *size = DefaultFormat().sizes[0].size;
        } else if (index < f.sizes.size()) {
            *size = f.sizes[index].size;
        } else {
            return EINVAL;
        }
        size->index = index;
        size->pixel_format = f.description.pixelformat;
        return 0;
    }
    return EINVAL;
}

int ReplayDriver::EnumInterval(v4l2_frmivalenum* interval) const
{
    for (const PixelFormat& f : m_camera.formats) {
        if (f.description.pixelformat != interval->pixel_format)
            continue;
        for (const FrameSizeEntry& s : f.sizes) {
            if (!Covers(s.size, interval->width, interval->height))
                continue;
            if (interval->index >= s.intervals.size())
                return EINVAL;
            const v4l2_frmivalenum& listed = s.intervals[interval->index];
            interval->type = listed.type;
            interval->stepwise = listed.stepwise;  // the union's largest member
            return 0;
        }
        if (f.sizes.empty() && interval->index == 0 && interval->width == 640 &&
            interval->height == 480) {
            const v4l2_frmivalenum& listed = DefaultFormat().sizes[0].intervals[0];
            interval->type = listed.type;
            interval->stepwise = listed.stepwise;
            return 0;
        }
        return EINVAL;
    }
    return EINVAL;
}

bool ReplayDriver::Value(std::uint32_t id, std::int64_t* value) const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    const Control* c = Find(id);
    if (c == nullptr)
        return false;
    *value = c->value;
    return true;
}

std::int32_t ReplayDriver::Input() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_camera.currentInput;
}

}  // namespace replay
