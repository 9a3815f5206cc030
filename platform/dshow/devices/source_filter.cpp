// The source filter of a camera or a virtual device.
#include "dshow/devices/source_filter.h"

#include <gst/gst.h>

#include <mutex>

#include "com/com.h"
#include "dshow/base/filter_base.h"
#include "dshow/devices/input_crossbar.h"
#include "dshow/devices/stream_config.h"

namespace {

// A device's source filter. Its element is made at the first GetElement,
// in the format the capture pin's format control holds then, and made anew
// when that format has changed while no pin is connected. Its pins:
// "Capture" (pad src) and, on devices that have one, "VP", a video port
// (pad vp) carrying the same picture. It lists the device controls page.
// Its controls and its crossbar's inputs are its device's.
class CDeviceSourceFilter final : public CGraphFilterBase,
                                  public IOrvexDeviceControls,
                                  public IOrvexDeviceName,
                                  public ISpecifyPropertyPages {
public:
    explicit CDeviceSourceFilter(DevicePtr device)
        : CGraphFilterBase("Video capture source", CLSID_OrvexDeviceSource),
          m_device(device),
          m_features(device->Features())
    {
        m_pConfig = new CStreamConfig(device);
        m_pConfig->NonDelegatingAddRef();
        m_pins.Add(this, "Capture", PINDIR_OUTPUT, "src", PIN_CATEGORY_CAPTURE);
        if (m_features.videoPort)
            m_pins.Add(this, "VP", PINDIR_OUTPUT, "vp", PIN_CATEGORY_VIDEOPORT);
        m_owner->filter = this;
        m_pCrossbar = MakeDeviceCrossbar(device, m_owner);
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
        if (riid == IID_IAMStreamConfig && m_features.streamConfig)
            return m_pConfig->NonDelegatingQueryInterface(riid, ppv);
        if (riid == IID_IOrvexDeviceControls)
            return GetInterface(static_cast<IOrvexDeviceControls*>(this), ppv);
        if (riid == IID_IOrvexDeviceName)
            return GetInterface(static_cast<IOrvexDeviceName*>(this), ppv);
        if (riid == IID_ISpecifyPropertyPages && m_features.devicePages)
            return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
        // The crossbar in front of a capture board's decoder.
        if (riid == IID_IAMCrossbar && m_pCrossbar)
            return m_pCrossbar->QueryInterface(riid, ppv);
        return CGraphFilterBase::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT GetDeviceName(std::string* name) override
    {
        if (name == nullptr)
            return E_POINTER;
        *name = m_device->Name();
        return S_OK;
    }
    void* GetElement() override
    {
        std::lock_guard lock(m_lock);
        const DeviceFormat format = m_pConfig->Format();
        if (m_pElement && !(format == m_elementFormat) && !AnyPinConnected()) {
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
            if (GstElement* e = m_device->MakeElement(format)) {
                m_pElement = GST_ELEMENT(gst_object_ref_sink(e));
                m_elementFormat = format;
            }
        }
        return m_pElement;
    }

    HRESULT GetControls(std::vector<OrvexControlInfo>* controls) override
    {
        if (controls == nullptr)
            return E_POINTER;
        return m_device->Controls(controls);
    }
    HRESULT SetControl(long id, long value) override { return m_device->SetControl(id, value); }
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

    const DevicePtr m_device;
    const DeviceFeatures m_features;
    CStreamConfig* m_pConfig;
    IAMCrossbar* m_pCrossbar = nullptr;
    const std::shared_ptr<CrossbarOwner> m_owner = std::make_shared<CrossbarOwner>();
    std::mutex m_lock;
    GstElement* m_pElement = nullptr;
    DeviceFormat m_elementFormat;
};

}  // namespace

HRESULT CreateDeviceSourceFilter(const DevicePtr& device, REFIID riid, void** ppv)
{
    return HandOutNewObject(new CDeviceSourceFilter(device), riid, ppv);
}
