// The calls on a camera's node.
#include "dshow/devices/v4l2/v4l2_node.h"

#include <cerrno>

#include "dshow/devices/v4l2/node_seam.h"

namespace v4l2 {

namespace {

// Bounds on what a driver may list, against one that never says "no more".
constexpr int kMaxMenuItems = 256;
constexpr int kMaxControls = 1024;
constexpr int kMaxInputs = 64;
constexpr int kMaxFormats = 64;
constexpr int kMaxEntries = 256;

// The node, open for one call, through the driver at its path.
class Fd {
public:
    // The driver is looked up by path and the node opened at once; a failed open is kept as its
    // errno rather than reported, so each method must check Opened() before any Call.
    explicit Fd(const std::string& path) : m_driver(DriverAt(path))
    {
        m_error = m_driver->Open(path, &m_handle);
    }
    ~Fd()
    {
        // Only a successful open is closed, so a node that never opened is never closed.
        if (m_error == 0)
            m_driver->Close(m_handle);
    }
    // Copying is deleted because a copy would close the same handle a second time.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    // The result is worked out again on each call, so the methods that call it twice after a
    // failure return the same code they tested.
    HRESULT Opened() const { return m_error == 0 ? S_OK : ResultOfErrno(m_error); }
    // 0, or the call's errno.
    int Call(unsigned long request, void* arg) const
    {
        return m_driver->Call(m_handle, request, arg);
    }

private:
    std::shared_ptr<NodeDriver> m_driver;
    int m_handle = -1;
    int m_error = 0;
};

// The control's description, from the extended call or the older one.
int Query(const Fd& fd, __u32 id, v4l2_query_ext_ctrl* q)
{
    *q = {};
    q->id = id;
    // Only ENOTTY (no extended call) falls back to the older query. Any other error, including the
    // EINVAL that ends the control list, is returned as it is. A successful older query is
    // converted, so callers always get the extended structure.
    int e = fd.Call(VIDIOC_QUERY_EXT_CTRL, q);
    if (e != ENOTTY)
        return e;
    v4l2_queryctrl old{};
    old.id = id;
    e = fd.Call(VIDIOC_QUERYCTRL, &old);
    if (e == 0)
        *q = ExtendedQuery(old);
    return e;
}

int GetValue(const Fd& fd, const v4l2_query_ext_ctrl& q, long* value)
{
    v4l2_ext_control c{};
    c.id = q.id;
    v4l2_ext_controls cs{};
    cs.which = V4L2_CTRL_WHICH_CUR_VAL;
    cs.count = 1;
    cs.controls = &c;
    int e = fd.Call(VIDIOC_G_EXT_CTRLS, &cs);
    if (e == 0) {
        *value = Is64Bit(q) ? static_cast<long>(c.value64) : c.value;
        return 0;
    }
    // The older call is tried only when the extended call is missing and the control fits in 32
    // bits; for a 64-bit control the ENOTTY is returned.
    if (e != ENOTTY || Is64Bit(q))
        return e;
    v4l2_control old{};
    old.id = q.id;
    e = fd.Call(VIDIOC_G_CTRL, &old);
    if (e == 0)
        *value = old.value;
    return e;
}

int SetValue(const Fd& fd, const v4l2_query_ext_ctrl& q, long value)
{
    v4l2_ext_control c{};
    c.id = q.id;
    if (Is64Bit(q))
        c.value64 = value;
    else
        c.value = static_cast<__s32>(value);
    v4l2_ext_controls cs{};
    cs.which = V4L2_CTRL_WHICH_CUR_VAL;
    cs.count = 1;
    cs.controls = &c;
    const int e = fd.Call(VIDIOC_S_EXT_CTRLS, &cs);
    // Falls back under the same rule as GetValue: only on ENOTTY, and only for 32-bit controls.
    if (e != ENOTTY || Is64Bit(q))
        return e;
    v4l2_control old{};
    old.id = q.id;
    old.value = static_cast<__s32>(value);
    return fd.Call(VIDIOC_S_CTRL, &old);
}

// Whether a failed call is the device's end rather than one control's or
// entry's (write-only, refused now, a stalled USB request: EIO).
bool Fatal(int error)
{
    // Whether an error is fatal depends on what ResultOfErrno maps it to, passed to DeviceGone.
    return DeviceGone(ResultOfErrno(error));
}

// The entries of a frame-size or frame-interval list, query filled in but
// for the index: the discrete entries in turn, or the one range entry.
// 0, or the errno of a call that says the device is gone; another error
// ends the list.
template <class Entry>
int Entries(const Fd& fd, unsigned long request, Entry query, std::vector<Entry>* entries)
{
    // One template compares query.type with the frame-size constant for both kinds of entry, which
    // holds only because both discrete constants are equal.
    static_assert(static_cast<__u32>(V4L2_FRMSIZE_TYPE_DISCRETE) ==
                  static_cast<__u32>(V4L2_FRMIVAL_TYPE_DISCRETE));
    for (__u32 k = 0; k < kMaxEntries; ++k) {
        query.index = k;
        // A fatal error is returned. Any other error, such as EINVAL one index past the last
        // entry, ends the list and keeps what was gathered.
        if (const int e = fd.Call(request, &query); e != 0)
            return Fatal(e) ? e : 0;
        entries->push_back(query);
        if (query.type != V4L2_FRMSIZE_TYPE_DISCRETE)
            break;  // a range is the only entry
    }
    return 0;
}

}  // namespace

HRESULT Node::Controls(std::vector<OrvexControlInfo>* controls) const
{
    if (controls == nullptr)
        return E_POINTER;
    controls->clear();
    const Fd fd(m_path);
    if (FAILED(fd.Opened()))
        return fd.Opened();
    // The flag with id 0 asks for the first control; each later query asks for the one after the
    // last id returned.
    __u32 next = V4L2_CTRL_FLAG_NEXT_CTRL;
    for (int n = 0; n < kMaxControls; ++n) {
        v4l2_query_ext_ctrl q;
        const int e = Query(fd, next, &q);
        if (e == EINVAL)
            break;  // no more controls
        if (e != 0)
            return ResultOfErrno(e);
        // next is set before the skip below, so a control the page does not show still moves the
        // enumeration on.
        next = q.id | V4L2_CTRL_FLAG_NEXT_CTRL;
        OrvexControlInfo c;
        if (!ControlFromQuery(q, &c))
            continue;
        // The menu is read only for at most kMaxMenuItems items. For example, minimum 0 and
        // maximum 255 gives 255 < 256, so 256 queries; a maximum of 256 lists the control without
        // a menu.
        if (HasMenu(q) && q.maximum - q.minimum < kMaxMenuItems) {
            for (__s64 i = q.minimum; i <= q.maximum; ++i) {
                v4l2_querymenu item{};
                item.id = q.id;
                item.index = static_cast<__u32>(i);
                const int me = fd.Call(VIDIOC_QUERYMENU, &item);
                if (me == 0)
                    c.menu.push_back(
                        MenuItemFromQuery(item, q.type == V4L2_CTRL_TYPE_INTEGER_MENU));
                else if (Fatal(me))
                    return ResultOfErrno(me);
                // Else a gap in the menu: the driver skips that value.
            }
        }
        // Buttons and write-only controls have no value to read. For them, and after a non-fatal
        // read error, c.value stays as ControlFromQuery set it.
        if (c.type != OrvexControl_Button && !(q.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
            const int ge = GetValue(fd, q, &c.value);
            if (ge != 0 && Fatal(ge))
                return ResultOfErrno(ge);
        }
        controls->push_back(std::move(c));
    }
    return S_OK;
}

HRESULT Node::SetControl(long id, long value) const
{
    const Fd fd(m_path);
    if (FAILED(fd.Opened()))
        return fd.Opened();
    v4l2_query_ext_ctrl q;
    // An id carrying the next-control flag would make the query describe the following control
    // instead, so it is refused, as are negative ids.
    if (id < 0 || (static_cast<unsigned long>(id) & V4L2_CTRL_FLAG_NEXT_CTRL))
        return E_INVALIDARG;
    if (const int e = Query(fd, static_cast<__u32>(id), &q); e != 0)
        return ResultOfErrno(e);
    OrvexControlInfo c;
    if (!ControlFromQuery(q, &c))
        return E_INVALIDARG;
    // These checks use only the query's flags and range, with no set call to the driver.
    if (c.readOnly || (q.flags & V4L2_CTRL_FLAG_INACTIVE))
        return E_ACCESSDENIED;
    if (q.flags & V4L2_CTRL_FLAG_GRABBED)
        return HRESULT_FROM_WIN32(ERROR_BUSY);
    // Buttons take any value.
    if (c.type != OrvexControl_Button && (value < c.minimum || value > c.maximum))
        return E_INVALIDARG;
    const int e = SetValue(fd, q, value);
    return e == 0 ? S_OK : ResultOfErrno(e);
}

HRESULT Node::Inputs(std::vector<Input>* inputs) const
{
    if (inputs == nullptr)
        return E_POINTER;
    inputs->clear();
    const Fd fd(m_path);
    if (FAILED(fd.Opened()))
        return fd.Opened();
    // At most kMaxInputs inputs are listed; EINVAL marks the end.
    for (__u32 i = 0; i < kMaxInputs; ++i) {
        v4l2_input in{};
        in.index = i;
        const int e = fd.Call(VIDIOC_ENUMINPUT, &in);
        if (e == EINVAL)
            break;
        if (e != 0)
            return ResultOfErrno(e);
        inputs->push_back(InputFromQuery(in));
    }
    return S_OK;
}

HRESULT Node::CurrentInput(long* index) const
{
    if (index == nullptr)
        return E_POINTER;
    const Fd fd(m_path);
    if (FAILED(fd.Opened()))
        return fd.Opened();
    int input = 0;
    if (const int e = fd.Call(VIDIOC_G_INPUT, &input); e != 0)
        return ResultOfErrno(e);
    *index = input;
    return S_OK;
}

HRESULT Node::SetInput(long index) const
{
    // The index is bounded by the same kMaxInputs that limits Inputs; the driver decides whether
    // the input exists.
    if (index < 0 || index >= kMaxInputs)
        return E_INVALIDARG;
    const Fd fd(m_path);
    if (FAILED(fd.Opened()))
        return fd.Opened();
    int input = static_cast<int>(index);
    const int e = fd.Call(VIDIOC_S_INPUT, &input);
    return e == 0 ? S_OK : ResultOfErrno(e);
}

HRESULT Node::Formats(std::vector<Format>* formats) const
{
    if (formats == nullptr)
        return E_POINTER;
    formats->clear();
    const Fd fd(m_path);
    if (FAILED(fd.Opened()))
        return fd.Opened();
    for (__u32 i = 0; i < kMaxFormats; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        const int e = fd.Call(VIDIOC_ENUM_FMT, &desc);
        if (e == EINVAL)
            break;
        if (e != 0)
            return ResultOfErrno(e);
        std::string media, name;
        // Formats the source element cannot deliver are skipped before any of their sizes are
        // asked for.
        if (!CapsOfPixelFormat(desc.pixelformat, &media, &name))
            continue;
        v4l2_frmsizeenum sizeQuery{};
        sizeQuery.pixel_format = desc.pixelformat;
        std::vector<v4l2_frmsizeenum> sizeEntries;
        // Only a fatal error fails the whole call; other errors just end that format's size list.
        if (const int e = Entries(fd, VIDIOC_ENUM_FRAMESIZES, sizeQuery, &sizeEntries); e != 0)
            return ResultOfErrno(e);
        for (FrameSize size : SizesFromEnumeration(sizeEntries)) {
            v4l2_frmivalenum rateQuery{};
            rateQuery.pixel_format = desc.pixelformat;
            // Sizes include those SizesFromEnumeration derives within a range, and each is asked
            // for its own rates.
            rateQuery.width = static_cast<__u32>(size.width);
            rateQuery.height = static_cast<__u32>(size.height);
            std::vector<v4l2_frmivalenum> rateEntries;
            if (const int e = Entries(fd, VIDIOC_ENUM_FRAMEINTERVALS, rateQuery, &rateEntries);
                e != 0)
                return ResultOfErrno(e);
            std::vector<Rate> rates = RatesFromEnumeration(rateEntries);
            // A size whose driver names no rate still appears once, with rate 0/1.
            if (rates.empty())
                rates.push_back({0, 1});  // the driver names no rate
            // One Format is pushed for each size and rate pair: two sizes with three rates each
            // give six entries.
            for (Rate rate : rates)
                formats->push_back(
                    {desc.pixelformat, TypeOfPixelFormat(desc.pixelformat), size, rate});
        }
    }
    return S_OK;
}

}  // namespace v4l2
