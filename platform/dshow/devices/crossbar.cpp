// The crossbar of a virtual capture board: named inputs, one output (the
// board's video decoder), any input routable to it. The routed input is the
// board's own (its hardware), so that it outlasts the filter.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/devices/crossbar_pins.h"
#include "dshow/devices/device_sources.h"
#include "dshow/devices/virtual_hardware.h"
#include "dshow/dshow.h"

namespace {

const char* TypeName(const std::string& type)
{
    if (type == "s-video")
        return "S-Video";
    if (type == "tuner")
        return "Tuner";
    if (type == "camera")
        return "Camera";
    return "Composite";
}

class CCrossbar final : public CUnknown, public IAMCrossbar, public ISpecifyPropertyPages {
public:
    CCrossbar(std::vector<std::string> inputs, std::vector<std::string> types,
              std::shared_ptr<VirtualHardware> hardware, bool pages)
        : CUnknown("Crossbar", nullptr),
          m_inputs(std::move(inputs)),
          m_types(std::move(types)),
          m_hardware(std::move(hardware)),
          m_pages(pages)
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IAMCrossbar)
            return GetInterface(static_cast<IAMCrossbar*>(this), ppv);
        if (riid == IID_ISpecifyPropertyPages && m_pages)
            return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT get_PinCounts(long* outputs, long* inputs) override
    {
        if (outputs == nullptr || inputs == nullptr)
            return E_POINTER;
        *outputs = 1;
        *inputs = static_cast<long>(m_inputs.size());
        return S_OK;
    }
    HRESULT CanRoute(long output, long input) override
    {
        return output == 0 && input >= 0 && input < Inputs() ? S_OK : S_FALSE;
    }
    HRESULT Route(long output, long input) override
    {
        if (CanRoute(output, input) != S_OK)
            return E_INVALIDARG;
        if (m_hardware && m_hardware->Gone())
            return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
        std::lock_guard lock(m_lock);
        m_routed = input;
        if (m_hardware)
            m_hardware->SetInput(input);
        return S_OK;
    }
    HRESULT get_IsRoutedTo(long output, long* input) override
    {
        if (input == nullptr)
            return E_POINTER;
        if (output != 0)
            return E_INVALIDARG;
        if (m_hardware && m_hardware->Gone())
            return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
        std::lock_guard lock(m_lock);
        *input = m_hardware ? m_hardware->Input() : m_routed;
        return S_OK;
    }
    HRESULT get_PinName(BOOL isInput, long index, const char** name) override
    {
        return CrossbarPinText(isInput, index, Inputs(), name,
                               [this](long i) { return m_inputs[i].c_str(); });
    }
    HRESULT get_PinType(BOOL isInput, long index, const char** type) override
    {
        return CrossbarPinText(isInput, index, Inputs(), type, [this](long i) {
            return TypeName(i < static_cast<long>(m_types.size()) ? m_types[i] : "");
        });
    }
    HRESULT GetPages(CAUUID* pages) override { return ListOnePage(pages, CLSID_OrvexCrossbarPage); }

private:
    long Inputs() const { return static_cast<long>(m_inputs.size()); }
    const std::vector<std::string> m_inputs;
    const std::vector<std::string> m_types;
    const std::shared_ptr<VirtualHardware> m_hardware;
    const bool m_pages;
    std::mutex m_lock;
    long m_routed = 0;
};

}  // namespace

IAMCrossbar* MakeCrossbar(const std::vector<std::string>& inputs,
                          const std::vector<std::string>& types,
                          std::shared_ptr<VirtualHardware> hardware, bool pages)
{
    auto* c = new CCrossbar(inputs, types, std::move(hardware), pages);
    IAMCrossbar* out = nullptr;
    c->NonDelegatingQueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&out));
    return out;
}
