// The crossbar of a device with inputs.
#include "dshow/devices/input_crossbar.h"

#include <cstdio>

#include "com/com.h"

namespace {

// The text of pin `index` (output 0, or an input below `inputs`), the
// input's from inputText(index); E_INVALIDARG for any other pin.
template <class InputText>
HRESULT PinText(BOOL isInput, long index, long inputs, const char** text, InputText inputText)
{
    if (text == nullptr)
        return E_POINTER;
    if (!isInput && index == 0) {
        *text = "Video Decoder";
        return S_OK;
    }
    if (!isInput || index < 0 || index >= inputs)
        return E_INVALIDARG;
    *text = inputText(index);
    return S_OK;
}

class CInputCrossbar final : public CUnknown, public IAMCrossbar, public ISpecifyPropertyPages {
public:
    CInputCrossbar(std::vector<DeviceInput> inputs, InputSwitch inputSwitch,
                   std::shared_ptr<CrossbarOwner> owner, bool pages)
        : CUnknown("Crossbar", nullptr),
          m_switch(std::move(inputSwitch)),
          m_inputs(std::move(inputs)),
          m_owner(std::move(owner)),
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
        *inputs = Inputs();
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
        HRESULT hr = m_switch.set(input);
        if (hr != HRESULT_FROM_WIN32(ERROR_BUSY))
            return hr;
        // Many drivers switch only while not streaming.
        IMediaControl* control = RunningGraph();
        if (control == nullptr)
            return hr;
        control->Stop();
        hr = m_switch.set(input);
        control->Run();
        control->Release();
        if (FAILED(hr))
            return hr;
        std::fprintf(stderr, "%s\n", kInputSwitchRestartedCapture);
        return S_FALSE;
    }
    HRESULT get_IsRoutedTo(long output, long* input) override
    {
        if (input == nullptr)
            return E_POINTER;
        if (output != 0)
            return E_INVALIDARG;
        return m_switch.current(input);
    }
    HRESULT get_PinName(BOOL isInput, long index, const char** name) override
    {
        return PinText(isInput, index, Inputs(), name,
                       [this](long i) { return m_inputs[i].name.c_str(); });
    }
    HRESULT get_PinType(BOOL isInput, long index, const char** type) override
    {
        return PinText(isInput, index, Inputs(), type,
                       [this](long i) { return m_inputs[i].type.c_str(); });
    }
    HRESULT GetPages(CAUUID* pages) override { return ListOnePage(pages, CLSID_OrvexCrossbarPage); }

private:
    long Inputs() const { return static_cast<long>(m_inputs.size()); }

    // The control of the owner's graph while it runs, with a reference.
    IMediaControl* RunningGraph() const
    {
        if (m_owner == nullptr || m_owner->filter == nullptr)
            return nullptr;
        FILTER_INFO info{};
        if (FAILED(m_owner->filter->QueryFilterInfo(&info)) || info.pGraph == nullptr)
            return nullptr;
        IMediaControl* control = nullptr;
        info.pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        info.pGraph->Release();
        OAFilterState state = State_Stopped;
        if (control && (FAILED(control->GetState(0, &state)) || state != State_Running))
            SafeRelease(control);
        return control;
    }

    const InputSwitch m_switch;
    const std::vector<DeviceInput> m_inputs;
    const std::shared_ptr<CrossbarOwner> m_owner;
    const bool m_pages;
};

}  // namespace

IAMCrossbar* MakeInputCrossbar(std::vector<DeviceInput> inputs, InputSwitch inputSwitch,
                               std::shared_ptr<CrossbarOwner> owner, bool pages)
{
    auto* c =
        new CInputCrossbar(std::move(inputs), std::move(inputSwitch), std::move(owner), pages);
    IAMCrossbar* out = nullptr;
    c->NonDelegatingQueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&out));
    return out;
}

IAMCrossbar* MakeDeviceCrossbar(const DevicePtr& device, std::shared_ptr<CrossbarOwner> owner)
{
    std::vector<DeviceInput> inputs = device->Inputs();
    if (inputs.empty())
        return nullptr;
    // The crossbar holds the device: it may outlast the source filter.
    InputSwitch inputSwitch{[device](long input) { return device->SetInput(input); },
                            [device](long* input) { return device->CurrentInput(input); }};
    return MakeInputCrossbar(std::move(inputs), std::move(inputSwitch), std::move(owner),
                             device->Features().crossbarPages);
}
