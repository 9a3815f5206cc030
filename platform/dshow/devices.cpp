// The system device enumerator over GStreamer's device monitor and the
// virtual device declarations.
#include "dshow.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "com/com.h"
#include "device_sources.h"
#include "enumerator.h"
#include "filter_base.h"
#include "gst_support.h"
#include "media_types.h"
#include "virtual_devices.h"

// Media types from GetFormat are CMediaType objects made with new, so they are deleted as that
// type.
void DeleteMediaType(AM_MEDIA_TYPE* mt) { delete static_cast<CMediaType*>(mt); }

namespace {

// A camera's raw frames must reach this rate at a size, or the camera is read as Motion-JPEG
// there. It is also the rate assumed for caps that name no framerate.
constexpr double kWantedRate = 30.0;

// The highest frame rate of a framerate field: a fraction, a range or a list.
double MaxRate(const GValue* v)
{
    if (v == nullptr)
        return 0;
    // A zero denominator gives 0 rather than a division by zero. 30000/1001 gives about 29.97.
    if (GST_VALUE_HOLDS_FRACTION(v))
        return gst_value_get_fraction_denominator(v) == 0
                   ? 0
                   : double(gst_value_get_fraction_numerator(v)) /
                         gst_value_get_fraction_denominator(v);
    // A range counts as its upper end.
    if (GST_VALUE_HOLDS_FRACTION_RANGE(v))
        return MaxRate(gst_value_get_fraction_range_max(v));
    // Members are taken recursively, so a list of ranges or of lists works as well.
    if (GST_VALUE_HOLDS_LIST(v)) {
        double best = 0;
        for (guint i = 0; i < gst_value_list_get_size(v); ++i)
            best = std::max(best, MaxRate(gst_value_list_get_value(v, i)));
        return best;
    }
    // Any other value type counts as offering no rate.
    return 0;
}

// The best frame rate caps offer for media at size; 0 when none.
double BestRate(GstCaps* caps, const char* media, FrameSize size)
{
    double best = 0;
    // Caps fixed to this media type and size. Intersecting them with the device's caps leaves only
    // the structures that can deliver that size.
    GstCaps* want = gst_caps_new_simple(media, "width", G_TYPE_INT, size.width, "height",
                                        G_TYPE_INT, size.height, nullptr);
    // An empty intersection skips the loop and leaves best at 0.
    GstCaps* both = gst_caps_intersect(want, caps);
    for (guint i = 0; i < gst_caps_get_size(both); ++i) {
        const GstStructure* st = gst_caps_get_structure(both, i);
        const GValue* rate = gst_structure_get_value(st, "framerate");
        // A node that names no rate delivers what it can; take it as enough.
        best = std::max(best, rate ? MaxRate(rate) : kWantedRate);
    }
    gst_caps_unref(both);
    gst_caps_unref(want);
    return best;
}

// One device as enumerated: a camera (device set) or a virtual device.
struct DeviceEntry {
    ~DeviceEntry()
    {
        // The entry owns one reference to the device and one to its caps, both taken in AddCameras
        // and dropped here.
        if (device)
            gst_object_unref(device);
        if (caps)
            gst_caps_unref(caps);
    }
    std::string name;
    GstDevice* device = nullptr;
    GstCaps* caps = nullptr;  // what the camera offers
    // Read only when device is null, that is, for a virtual device.
    VirtualDevice virt;

    // A camera always has a readable name and a VideoInfo format, and never delivers DV. These
    // flags come from the declaration only for virtual devices.
    bool NameReadable() const { return device != nullptr || !virt.nameUnreadable; }
    bool VideoInfo() const { return device != nullptr || virt.videoInfo; }
    bool DeliversDV() const { return device == nullptr && virt.dvDecoder; }
    bool CompressedOnly() const
    {
        if (device == nullptr)
            return virt.compressedOnly;
        // A camera is compressed-only when none of its caps structures is raw video, for example
        // when it offers only image/jpeg.
        for (guint i = 0; i < gst_caps_get_size(caps); ++i)
            if (gst_structure_has_name(gst_caps_get_structure(caps, i), "video/x-raw"))
                return false;
        return true;
    }
    bool Accepts(int width, int height) const
    {
        if (device == nullptr)
            return virt.Accepts(width, height);
        // A size is accepted when raw or JPEG frames can come at it.
        for (const char* media : {"video/x-raw", "image/jpeg"}) {
            GstCaps* want = gst_caps_new_simple(media, "width", G_TYPE_INT, width, "height",
                                                G_TYPE_INT, height, nullptr);
            const bool ok = gst_caps_can_intersect(want, caps);
            gst_caps_unref(want);
            if (ok)
                return true;
        }
        return false;
    }
    // A camera is read as Motion-JPEG at this size when its raw frames
    // cannot come at 30 per second (USB cameras often offer raw frames
    // of their larger sizes only at a few per second) or not at all.
    bool PrefersMjpeg(FrameSize size) const
    {
        if (device == nullptr)
            return virt.compressedOnly;
        // Example: at 1280x720, raw peaks at 5 and JPEG at 30, so 5 < 30 and 30 > 5 give
        // Motion-JPEG. If raw reaches 30, or the camera has no JPEG at that size, frames stay raw.
        const double raw = BestRate(caps, "video/x-raw", size);
        const double jpeg = BestRate(caps, "image/jpeg", size);
        return jpeg > 0 && raw < kWantedRate && jpeg > raw;
    }
    FrameSize DefaultSize() const
    {
        // A virtual device starts at its first declared size, or at 320x240 when it declares none.
        if (device == nullptr)
            return virt.sizes.empty() ? FrameSize{320, 240} : virt.sizes.front();
        // 640x480 is preferred, then 320x240, when the camera can deliver them.
        for (FrameSize s : {FrameSize{640, 480}, FrameSize{320, 240}})
            if (Accepts(s.width, s.height))
                return s;
        // Otherwise the first structure with fixed integer width and height wins. Structures whose
        // sizes are ranges fail gst_structure_get_int and are skipped.
        for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
            const GstStructure* st = gst_caps_get_structure(caps, i);
            FrameSize s;
            if (gst_structure_get_int(st, "width", &s.width) &&
                gst_structure_get_int(st, "height", &s.height))
                return s;
        }
        return {320, 240};
    }
};

using EntryPtr = std::shared_ptr<DeviceEntry>;

bool IsVideoCapture(GstCaps* caps)
{
    // gst_device_get_caps may give null. Such a device is not treated as a camera.
    if (caps == nullptr)
        return false;
    // Metadata and output nodes offer no frames of a size.
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        if ((gst_structure_has_name(s, "video/x-raw") || gst_structure_has_name(s, "image/jpeg")) &&
            gst_structure_has_field(s, "width") && gst_structure_has_field(s, "height"))
            return true;
    }
    return false;
}

// The node a device stands for, so that a camera listed by two providers
// (or twice by one) is listed once.
std::string NodeKey(GstDevice* device)
{
    // Properties may be null, and then only the display name is used.
    GstStructure* props = gst_device_get_properties(device);
    std::string key;
    if (props) {
        // The first non-empty path field wins, in this order. Without one, the display name is the
        // key, so two pathless cameras with the same name are listed once.
        for (const char* field : {"api.v4l2.path", "device.path", "object.path"}) {
            const char* v = gst_structure_get_string(props, field);
            if (v && *v) {
                key = v;
                break;
            }
        }
        gst_structure_free(props);
    }
    if (key.empty()) {
        gchar* name = gst_device_get_display_name(device);
        key = name ? name : "";
        g_free(name);
    }
    return key;
}

void AddCameras(std::vector<EntryPtr>* entries)
{
    // Only an ORVEX_REAL_DEVICES value of exactly "0" hides cameras. Unset or any other value
    // leaves them listed. WatchVideoDeviceArrivals makes the same test.
    const char* real = std::getenv("ORVEX_REAL_DEVICES");
    if ((real && std::strcmp(real, "0") == 0) || !EnsureGstreamer())
        return;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    // The devices are probed without starting the monitor. The list and its references are freed
    // at the end of the function.
    GList* devices = gst_device_monitor_get_devices(monitor);
    std::set<std::string> seen;
    for (GList* l = devices; l != nullptr; l = l->next) {
        GstDevice* device = GST_DEVICE(l->data);
        GstCaps* caps = gst_device_get_caps(device);
        // Because of the short-circuit, a node key is recorded only for real capture devices.
        // Skipped devices release their caps here, since no entry takes them.
        if (!IsVideoCapture(caps) || !seen.insert(NodeKey(device)).second) {
            if (caps)
                gst_caps_unref(caps);
            continue;
        }
        auto e = std::make_shared<DeviceEntry>();
        gchar* name = gst_device_get_display_name(device);
        e->name = name ? name : "";
        g_free(name);
        // The entry takes its own reference, because the list's references go with
        // g_list_free_full below.
        e->device = GST_DEVICE(gst_object_ref(device));
        // The entry takes over the reference gst_device_get_caps returned, so caps are not
        // released on this path.
        e->caps = caps;
        entries->push_back(std::move(e));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
}

std::vector<EntryPtr> EnumerateDevices()
{
    std::vector<EntryPtr> entries;
    // Cameras come first, then declared virtual devices, then the demo camera. That order is the
    // order monikers are handed out.
    AddCameras(&entries);
    std::vector<VirtualDevice> virtuals = LoadVirtualDevices();
    // The built-in demo camera, for people without a camera.
    if (const char* demo = std::getenv("ORVEX_DEMO_CAMERA"); demo && std::strcmp(demo, "1") == 0) {
        VirtualDevice d;
        d.name = "Demo Camera";
        d.kind = VirtualKind::Demo;
        const char* script = std::getenv("ORVEX_DEMO_SCRIPT");
        // A non-empty ORVEX_DEMO_SCRIPT replaces the default script path.
        d.path = script && *script ? script : "demo/walk.script";
        virtuals.push_back(std::move(d));
    }
    for (VirtualDevice& v : virtuals) {
        auto e = std::make_shared<DeviceEntry>();
        // The name is copied before v is moved from.
        e->name = v.name;
        e->virt = std::move(v);
        entries.push_back(std::move(e));
    }
    return entries;
}

// ---- the objects --------------------------------------------------------------

class CStreamConfig final : public CUnknown, public IAMStreamConfig, public IOrvexFormatLog {
public:
    // m_size's initializer reads m_entry. This works only because m_entry is declared before
    // m_size.
    explicit CStreamConfig(EntryPtr entry)
        : CUnknown("Stream config", nullptr), m_entry(std::move(entry)),
          m_size(m_entry->DefaultSize())
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IAMStreamConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        if (riid == IID_IOrvexFormatLog)
            return GetInterface(static_cast<IOrvexFormatLog*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT SetFormat(AM_MEDIA_TYPE* mt) override
    {
        std::lock_guard lock(m_lock);
        // Every call, even a null or rejected one, is logged, so SetFormatCalls counts all of
        // them. A null type logs as 0x0, not accepted.
        if (mt == nullptr) {
            m_attempts.push_back({{0, 0}, false});
            return E_POINTER;
        }
        // Only a FORMAT_VideoInfo block at least as large as a VIDEOINFOHEADER is read. Anything
        // else logs as rejected and returns E_INVALIDARG.
        const bool videoInfo = mt->formattype == FORMAT_VideoInfo && mt->pbFormat != nullptr &&
                               mt->cbFormat >= sizeof(VIDEOINFOHEADER);
        FrameSize size;
        if (videoInfo) {
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            // A negative height marks a top-down bitmap, so -480 is taken as 480.
            size = {vih->bmiHeader.biWidth, std::abs(vih->bmiHeader.biHeight)};
        }
        // A compressed-only device takes only the MJPG subtype. Other devices accept any subtype
        // whose size fits.
        const bool subtypeOk =
            !m_entry->CompressedOnly() || mt->subtype == MEDIASUBTYPE_MJPG;
        const bool ok = videoInfo && subtypeOk && m_entry->Accepts(size.width, size.height);
        m_attempts.push_back({size, ok});
        if (!videoInfo)
            return E_INVALIDARG;
        // A rejected format leaves m_size as it was.
        if (!ok)
            return VFW_E_INVALIDMEDIATYPE;
        // The new size reaches the source element only if GetElement has not built it yet.
        m_size = size;
        return S_OK;
    }

    HRESULT GetFormat(AM_MEDIA_TYPE** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        // The caller frees the type with DeleteMediaType.
        auto* mt = new CMediaType;
        mt->SetType(&MEDIATYPE_Video);
        // Motion-JPEG is decided at the current size, so a SetFormat to another size can change
        // the subtype GetFormat reports.
        const bool mjpeg = CompressedLocked();
        mt->SetSubtype(mjpeg                        ? &MEDIASUBTYPE_MJPG
                       : m_entry->DeliversDV() ? &MEDIASUBTYPE_dvsd
                                               : &MEDIASUBTYPE_RGB24);
        if (m_entry->VideoInfo()) {
            VIDEOINFOHEADER vih{};
            // AvgTimePerFrame is in 100-ns units, so 10000000 / 30 = 333333 stands for 30 frames
            // per second.
            vih.AvgTimePerFrame = 10000000 / 30;
            vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            vih.bmiHeader.biWidth = m_size.width;
            vih.bmiHeader.biHeight = m_size.height;
            vih.bmiHeader.biPlanes = 1;
            vih.bmiHeader.biBitCount = 24;
            vih.bmiHeader.biCompression =
                mjpeg ? MakeFourCC('M', 'J', 'P', 'G') : BI_RGB;
            // Each row of 3-byte pixels is rounded up to a multiple of 4 bytes. At width 641, 1923
            // becomes 1924 and is multiplied by the height.
            vih.bmiHeader.biSizeImage =
                static_cast<DWORD>(((m_size.width * 3 + 3) & ~3) * m_size.height);
            mt->SetFormatType(&FORMAT_VideoInfo);
            // On failure the unfinished type is deleted and *out is left unwritten.
            if (!mt->SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof(vih))) {
                delete mt;
                return E_OUTOFMEMORY;
            }
        } else {
            // A block laid out otherwise than a VIDEOINFOHEADER.
            const BYTE other[112] = {};
            // A device without VideoInfo formats answers with a FORMAT_VideoInfo2 type carrying
            // this zeroed block.
            mt->SetFormatType(&FORMAT_VideoInfo2);
            if (!mt->SetFormat(other, sizeof(other))) {
                delete mt;
                return E_OUTOFMEMORY;
            }
        }
        *out = mt;
        return S_OK;
    }

    int SetFormatCalls() override
    {
        std::lock_guard lock(m_lock);
        return static_cast<int>(m_attempts.size());
    }
    bool Attempt(int i, int* width, int* height, bool* accepted) override
    {
        std::lock_guard lock(m_lock);
        // An index out of range returns false and leaves the outputs untouched.
        if (i < 0 || i >= static_cast<int>(m_attempts.size()))
            return false;
        *width = m_attempts[i].size.width;
        *height = m_attempts[i].size.height;
        *accepted = m_attempts[i].accepted;
        return true;
    }

    FrameSize Size()
    {
        std::lock_guard lock(m_lock);
        return m_size;
    }
    // Frames come as Motion-JPEG at the current size.
    bool Compressed()
    {
        std::lock_guard lock(m_lock);
        return CompressedLocked();
    }

private:
    bool CompressedLocked() const
    {
        // Callers must already hold m_lock.
        return m_entry->CompressedOnly() || m_entry->PrefersMjpeg(m_size);
    }
    struct Try {
        FrameSize size;
        bool accepted;
    };
    EntryPtr m_entry;
    std::mutex m_lock;
    FrameSize m_size;
    std::vector<Try> m_attempts;
};

// A device's source filter. Its element is made at the first GetElement,
// at the size the capture pin's format control holds then. Its pins:
// "Capture" (pad src) and, on devices that have one, "VP", a video port
// (pad vp) carrying the same picture.
class CDeviceSourceFilter final : public CGraphFilterBase {
public:
    explicit CDeviceSourceFilter(EntryPtr entry)
        : CGraphFilterBase("Video capture source", CLSID_OrvexDeviceSource), m_entry(entry)
    {
        // The filter holds the format control by a non-delegating reference for its whole life.
        // QueryInterface hands it out and the destructor releases it.
        m_pConfig = new CStreamConfig(entry);
        m_pConfig->NonDelegatingAddRef();
        m_pins.Add(this, "Capture", PINDIR_OUTPUT, "src", PIN_CATEGORY_CAPTURE);
        // Only virtual devices can have the VP pin or a crossbar, and only when their declaration
        // asks for them.
        if (entry->device == nullptr && entry->virt.videoPort)
            m_pins.Add(this, "VP", PINDIR_OUTPUT, "vp", PIN_CATEGORY_VIDEOPORT);
        if (entry->device == nullptr && !entry->virt.crossbarInputs.empty())
            m_pCrossbar = MakeCrossbar(entry->virt.crossbarInputs);
    }
    ~CDeviceSourceFilter() override
    {
        // Connections are dropped first, so the pins' references on their peers go before the pins
        // themselves are destroyed with m_pins.
        m_pins.DisconnectAll();
        if (m_pElement)
            gst_object_unref(m_pElement);
        if (m_pCrossbar)
            m_pCrossbar->Release();
        m_pConfig->NonDelegatingRelease();
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // The capture pin's format control.
        if (riid == IID_IAMStreamConfig)
            return m_pConfig->NonDelegatingQueryInterface(riid, ppv);
        // The crossbar in front of a capture board's decoder.
        if (riid == IID_IAMCrossbar && m_pCrossbar)
            return m_pCrossbar->QueryInterface(riid, ppv);
        return CGraphFilterBase::NonDelegatingQueryInterface(riid, ppv);
    }
    void* GetElement() override
    {
        std::lock_guard lock(m_lock);
        // The element is built once. Later format changes do not rebuild it. If building fails,
        // null is returned and the next call tries again.
        if (m_pElement == nullptr) {
            const FrameSize size = m_pConfig->Size();
            // Cameras get a bin built from the device. Virtual devices get a source made from
            // their declaration at the current size.
            GstElement* e = m_entry->device
                                ? MakeCameraElement(size, m_pConfig->Compressed())
                                : MakeVirtualSourceElement(m_entry->virt, size.width, size.height);
            if (e)
                m_pElement = GST_ELEMENT(gst_object_ref_sink(e));
        }
        return m_pElement;
    }

private:
    GstElement* MakeCameraElement(FrameSize size, bool mjpeg)
    {
        GstElement* src = gst_device_create_element(m_entry->device, nullptr);
        if (src == nullptr)
            return nullptr;
        GstElement* bin = gst_bin_new(nullptr);
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        // If the capsfilter cannot be made, the floating src and bin are sunk and unreferenced,
        // which frees them.
        if (filter == nullptr) {
            gst_object_unref(gst_object_ref_sink(src));
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        // The caps fix the media type and size. The frame rate is left open to negotiation.
        GstCaps* caps = gst_caps_new_simple(mjpeg ? "image/jpeg" : "video/x-raw", "width",
                                            G_TYPE_INT, size.width, "height", G_TYPE_INT,
                                            size.height, nullptr);
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        // The bin takes over the floating references of src and filter.
        gst_bin_add_many(GST_BIN(bin), src, filter, nullptr);
        gst_element_link(src, filter);
        GstPad* pad = gst_element_get_static_pad(filter, "src");
        // The bin's ghost pad is named "src", the pad of the Capture pin, and carries the
        // capsfilter's output.
        gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
        gst_object_unref(pad);
        return bin;
    }

    EntryPtr m_entry;
    CStreamConfig* m_pConfig;
    IAMCrossbar* m_pCrossbar = nullptr;
    std::mutex m_lock;
    GstElement* m_pElement = nullptr;
};

class CPropertyBag final : public CUnknown, public IPropertyBag {
public:
    explicit CPropertyBag(EntryPtr entry)
        : CUnknown("Property bag", nullptr), m_entry(std::move(entry))
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IPropertyBag)
            return GetInterface(static_cast<IPropertyBag*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT Read(const char* name, VARIANT* value, void*) override
    {
        if (name == nullptr || value == nullptr)
            return E_POINTER;
        // Only FriendlyName is served. Virtual devices declared with an unreadable name fail with
        // E_FAIL.
        if (std::strcmp(name, "FriendlyName") != 0 || !m_entry->NameReadable())
            return E_FAIL;
        // The caller owns the BSTR placed in the VARIANT.
        BSTR text = SysAllocString(m_entry->name.c_str());
        if (text == nullptr)
            return E_OUTOFMEMORY;
        value->vt = VT_BSTR;
        value->bstrVal = text;
        return S_OK;
    }

private:
    EntryPtr m_entry;
};

class CDeviceMoniker final : public CUnknown, public IMoniker {
public:
    explicit CDeviceMoniker(EntryPtr entry)
        : CUnknown("Device moniker", nullptr), m_entry(std::move(entry))
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IMoniker)
            return GetInterface(static_cast<IMoniker*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    // Each bind makes a new object sharing the same entry. Two BindToObject calls give two
    // separate filters for one device.
    HRESULT BindToStorage(void*, IMoniker*, REFIID riid, void** ppv) override
    {
        return HandOutNewObject(new CPropertyBag(m_entry), riid, ppv);
    }
    HRESULT BindToObject(void*, IMoniker*, REFIID riid, void** ppv) override
    {
        return HandOutNewObject(new CDeviceSourceFilter(m_entry), riid, ppv);
    }

private:
    EntryPtr m_entry;
};

// The devices of one enumeration; each Next makes new monikers.
using CEnumMoniker = CEnumerator<IEnumMoniker, IID_IEnumMoniker, IMoniker, EntryPtr>;

// Null when HandOutNewObject fails.
IMoniker* HandOutMoniker(const EntryPtr& entry)
{
    IMoniker* moniker = nullptr;
    HandOutNewObject(new CDeviceMoniker(entry), IID_IMoniker, reinterpret_cast<void**>(&moniker));
    return moniker;
}

class CSystemDeviceEnum final : public CUnknown, public ICreateDevEnum {
public:
    CSystemDeviceEnum() : CUnknown("System device enumerator", nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_ICreateDevEnum)
            return GetInterface(static_cast<ICreateDevEnum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        // Another category gives S_FALSE with *out null, the same answer as having no devices.
        if (category != CLSID_VideoInputDeviceCategory)
            return S_FALSE;
        // Devices are enumerated afresh on each call, so a later enumerator also lists cameras
        // plugged in since.
        std::vector<EntryPtr> entries = EnumerateDevices();
        if (entries.empty())
            return S_FALSE;
        return HandOutNewObject(
            new CEnumMoniker("Moniker enumerator", std::move(entries), HandOutMoniker),
            IID_IEnumMoniker, reinterpret_cast<void**>(out));
    }
};

}  // namespace

namespace {

struct ArrivalWatch {
    GstDeviceMonitor* monitor = nullptr;
    guint busWatch = 0;
    HWND window = nullptr;
    UINT message = 0;
};
ArrivalWatch g_arrivals;  // UI thread only

gboolean OnMonitorMessage(GstBus*, GstMessage* message, gpointer)
{
    // Only device additions are posted, with wParam DBT_DEVICEARRIVAL and lParam 0. Removals post
    // nothing.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED && g_arrivals.window)
        PostMessage(g_arrivals.window, g_arrivals.message, DBT_DEVICEARRIVAL, 0);
    // Returning G_SOURCE_CONTINUE keeps the watch installed.
    return G_SOURCE_CONTINUE;
}

}  // namespace

void WatchVideoDeviceArrivals(HWND window, UINT message)
{
    // Window and message are updated even when the monitor stays as it is, so a second call with
    // another window redirects later posts.
    g_arrivals.window = window;
    g_arrivals.message = message;
    const char* real = std::getenv("ORVEX_REAL_DEVICES");
    const bool wanted = window != nullptr && !(real && std::strcmp(real, "0") == 0);
    // The function returns when the monitor already matches what is wanted, or when GStreamer
    // cannot be set up.
    if (wanted == (g_arrivals.monitor != nullptr) || (wanted && !EnsureGstreamer()))
        return;
    if (wanted) {
        g_arrivals.monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(g_arrivals.monitor, "Video/Source", nullptr);
        GstBus* bus = gst_device_monitor_get_bus(g_arrivals.monitor);
        // gst_bus_add_watch attaches to the default main context, so arrivals are seen only while
        // that context is iterated.
        g_arrivals.busWatch = gst_bus_add_watch(bus, OnMonitorMessage, nullptr);
        gst_object_unref(bus);
        gst_device_monitor_start(g_arrivals.monitor);
    } else {
        // A null window, or ORVEX_REAL_DEVICES set to "0", tears the monitor down.
        gst_device_monitor_stop(g_arrivals.monitor);
        g_source_remove(g_arrivals.busWatch);
        gst_object_unref(g_arrivals.monitor);
        // Resetting the struct also clears window and message.
        g_arrivals = {};
    }
}

HRESULT CreateSystemDeviceEnum(REFIID riid, void** ppv)
{
    return HandOutNewObject(new CSystemDeviceEnum, riid, ppv);
}

namespace {
// The enumerator is part of the platform: no registry entry needed.
const bool g_systemDeviceEnumRegistered =
    (CoRegisterBuiltinClass(CLSID_SystemDeviceEnum, CreateSystemDeviceEnum), true);
}  // namespace
