// The source filter of a camera or a virtual device.
#include "dshow/devices/source_filter.h"

#include <gst/gst.h>

#include <mutex>

#include "dshow/base/filter_base.h"
#include "dshow/devices/device_sources.h"
#include "dshow/devices/stream_config.h"

namespace {

// A device's source filter. Its element is made at the first GetElement,
// at the size the capture pin's format control holds then. Its pins:
// "Capture" (pad src) and, on devices that have one, "VP", a video port
// (pad vp) carrying the same picture.
class CDeviceSourceFilter final : public CGraphFilterBase {
public:
    explicit CDeviceSourceFilter(EntryPtr entry)
        : CGraphFilterBase("Video capture source", CLSID_OrvexDeviceSource), m_entry(entry)
    {
        m_pConfig = new CStreamConfig(entry);
        m_pConfig->NonDelegatingAddRef();
        m_pins.Add(this, "Capture", PINDIR_OUTPUT, "src", PIN_CATEGORY_CAPTURE);
        if (entry->device == nullptr && entry->virt.videoPort)
            m_pins.Add(this, "VP", PINDIR_OUTPUT, "vp", PIN_CATEGORY_VIDEOPORT);
        if (entry->device == nullptr && !entry->virt.crossbarInputs.empty())
            m_pCrossbar = MakeCrossbar(entry->virt.crossbarInputs);
    }
    ~CDeviceSourceFilter() override
    {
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
        if (m_pElement == nullptr) {
            const FrameSize size = m_pConfig->Size();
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
        if (filter == nullptr) {
            gst_object_unref(gst_object_ref_sink(src));
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        GstCaps* caps =
            gst_caps_new_simple(mjpeg ? "image/jpeg" : "video/x-raw", "width", G_TYPE_INT,
                                size.width, "height", G_TYPE_INT, size.height, nullptr);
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
    std::mutex m_lock;
    GstElement* m_pElement = nullptr;
};

}  // namespace

HRESULT CreateDeviceSourceFilter(const EntryPtr& entry, REFIID riid, void** ppv)
{
    return HandOutNewObject(new CDeviceSourceFilter(entry), riid, ppv);
}
