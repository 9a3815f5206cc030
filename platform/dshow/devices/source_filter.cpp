// The source filter of a camera or a virtual device.
#include "dshow/devices/source_filter.h"

#include <gst/gst.h>

#include <mutex>

#include "com/com.h"
#include "dshow/base/filter_base.h"
#include "dshow/devices/device_sources.h"
#include "dshow/devices/stream_config.h"
#include "dshow/devices/v4l2/camera_crossbar.h"
#include "dshow/devices/v4l2/v4l2_node.h"
#include "dshow/devices/virtual_hardware.h"

namespace {

// A device's source filter. Its element is made at the first GetElement,
// in the format the capture pin's format control holds then, and made anew
// when that format has changed while no pin is connected. Its pins:
// "Capture" (pad src) and, on devices that have one, "VP", a video port
// (pad vp) carrying the same picture. It lists the device controls page.
// A camera's controls and inputs are those of its V4L2 node.
class CDeviceSourceFilter final : public CGraphFilterBase,
                                  public IOrvexDeviceControls,
                                  public ISpecifyPropertyPages {
public:
    explicit CDeviceSourceFilter(EntryPtr entry)
        : CGraphFilterBase("Video capture source", CLSID_OrvexDeviceSource),
          m_entry(entry),
          m_node(entry->NodePath())
    {
        m_pConfig = new CStreamConfig(entry);
        m_pConfig->NonDelegatingAddRef();
        m_pins.Add(this, "Capture", PINDIR_OUTPUT, "src", PIN_CATEGORY_CAPTURE);
        if (entry->device == nullptr) {
            m_hardware = VirtualHardware::For(entry->virt);
            if (entry->virt.videoPort)
                m_pins.Add(this, "VP", PINDIR_OUTPUT, "vp", PIN_CATEGORY_VIDEOPORT);
            if (!entry->virt.crossbarInputs.empty())
                m_pCrossbar = MakeCrossbar(entry->virt.crossbarInputs, entry->virt.crossbarTypes,
                                           m_hardware, entry->virt.crossbarPages);
        } else {
            m_owner->filter = this;
            m_pCrossbar = MakeCameraCrossbar(m_node.Path(), m_owner);
        }
    }
    ~CDeviceSourceFilter() override
    {
        m_owner->filter = nullptr;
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
        // The capture pin's format control, where the device has one.
        if (riid == IID_IAMStreamConfig && (m_entry->device || m_entry->virt.streamConfig))
            return m_pConfig->NonDelegatingQueryInterface(riid, ppv);
        if (riid == IID_IOrvexDeviceControls)
            return GetInterface(static_cast<IOrvexDeviceControls*>(this), ppv);
        if (riid == IID_ISpecifyPropertyPages && (m_entry->device || m_entry->virt.devicePages))
            return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
        // The crossbar in front of a capture board's decoder.
        if (riid == IID_IAMCrossbar && m_pCrossbar)
            return m_pCrossbar->QueryInterface(riid, ppv);
        return CGraphFilterBase::NonDelegatingQueryInterface(riid, ppv);
    }
    void* GetElement() override
    {
        std::lock_guard lock(m_lock);
        const VirtualFormat format = m_pConfig->Format();
        const std::string caps = m_entry->device ? m_pConfig->CameraCaps() : std::string();
        if (m_pElement && !(format == m_elementFormat && caps == m_elementCaps) &&
            !AnyPinConnected()) {
            // The element was made in another format: it leaves its bin
            // (the graph's pipeline) and a new one takes its place there.
            gst_element_set_state(m_pElement, GST_STATE_NULL);
            if (GstObject* parent = gst_object_get_parent(GST_OBJECT(m_pElement))) {
                gst_bin_remove(GST_BIN(parent), m_pElement);
                gst_object_unref(parent);
            }
            gst_object_unref(m_pElement);
            m_pElement = nullptr;
        }
        if (m_pElement == nullptr) {
            GstElement* e = m_entry->device
                                ? MakeCameraElement(caps)
                                : MakeVirtualSourceElement(m_entry->virt, format, m_hardware);
            if (e) {
                m_pElement = GST_ELEMENT(gst_object_ref_sink(e));
                m_elementFormat = format;
                m_elementCaps = caps;
            }
        }
        return m_pElement;
    }

    HRESULT GetControls(std::vector<OrvexControlInfo>* controls) override
    {
        if (controls == nullptr)
            return E_POINTER;
        controls->clear();
        if (m_hardware && m_hardware->Gone())
            return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
        if (m_hardware)
            *controls = m_hardware->Controls();
        else if (!m_node.Path().empty())
            return m_node.Controls(controls);
        return S_OK;
    }
    HRESULT SetControl(long id, long value) override
    {
        if (m_hardware && m_hardware->Gone())
            return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
        if (m_hardware)
            return m_hardware->SetControl(id, value);
        return m_node.Path().empty() ? E_INVALIDARG : m_node.SetControl(id, value);
    }
    HRESULT GetPages(CAUUID* pages) override
    {
        return ListOnePage(pages, CLSID_OrvexDeviceControlsPage);
    }

private:
    bool AnyPinConnected() const
    {
        for (int i = 0; i < m_pins.Count(); ++i)
            if (m_pins.At(i)->IsConnected())
                return true;
        return false;
    }

    // The camera's element delivering the frames capsText describes.
    GstElement* MakeCameraElement(const std::string& capsText)
    {
        GstCaps* caps = gst_caps_from_string(capsText.c_str());
        if (caps == nullptr)
            return nullptr;
        GstElement* src = gst_device_create_element(m_entry->device, nullptr);
        if (src == nullptr) {
            gst_caps_unref(caps);
            return nullptr;
        }
        GstElement* bin = gst_bin_new(nullptr);
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        if (filter == nullptr) {
            gst_caps_unref(caps);
            gst_object_unref(gst_object_ref_sink(src));
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        gst_bin_add_many(GST_BIN(bin), src, filter, nullptr);
        gst_element_link(src, filter);
        GstPad* pad = gst_element_get_static_pad(filter, "src");
        gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
        gst_object_unref(pad);
        return bin;
    }

    EntryPtr m_entry;
    CStreamConfig* m_pConfig;
    IAMCrossbar* m_pCrossbar = nullptr;
    std::shared_ptr<VirtualHardware> m_hardware;  // virtual devices
    const v4l2::Node m_node;                      // cameras; no path: none known
    const std::shared_ptr<CrossbarOwner> m_owner = std::make_shared<CrossbarOwner>();
    std::mutex m_lock;
    GstElement* m_pElement = nullptr;
    VirtualFormat m_elementFormat;
    std::string m_elementCaps;  // cameras
};

}  // namespace

HRESULT CreateDeviceSourceFilter(const EntryPtr& entry, REFIID riid, void** ppv)
{
    return HandOutNewObject(new CDeviceSourceFilter(entry), riid, ppv);
}
