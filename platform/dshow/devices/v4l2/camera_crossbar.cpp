// The crossbar of a camera's node.
#include "dshow/devices/v4l2/camera_crossbar.h"

#include <cstdio>
#include <vector>

#include "com/com.h"
#include "dshow/devices/crossbar_pins.h"
#include "dshow/devices/v4l2/v4l2_node.h"

namespace {

class CCameraCrossbar final : public CUnknown, public IAMCrossbar, public ISpecifyPropertyPages {
public:
    CCameraCrossbar(std::vector<v4l2::Input> inputs, InputSwitch inputSwitch,
                    std::shared_ptr<CrossbarOwner> owner)
        : CUnknown("Camera crossbar", nullptr),
          m_switch(std::move(inputSwitch)),
          m_inputs(std::move(inputs)),
          m_owner(std::move(owner))
    {
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IAMCrossbar)
            return GetInterface(static_cast<IAMCrossbar*>(this), ppv);
        if (riid == IID_ISpecifyPropertyPages)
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
        return CrossbarPinText(isInput, index, Inputs(), name,
                               [this](long i) { return m_inputs[i].name.c_str(); });
    }
    HRESULT get_PinType(BOOL isInput, long index, const char** type) override
    {
        return CrossbarPinText(isInput, index, Inputs(), type,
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
    const std::vector<v4l2::Input> m_inputs;
    const std::shared_ptr<CrossbarOwner> m_owner;
};

}  // namespace

IAMCrossbar* MakeInputCrossbar(std::vector<v4l2::Input> inputs, InputSwitch inputSwitch,
                               std::shared_ptr<CrossbarOwner> owner)
{
    auto* c = new CCameraCrossbar(std::move(inputs), std::move(inputSwitch), std::move(owner));
    IAMCrossbar* out = nullptr;
    c->NonDelegatingQueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&out));
    return out;
}

IAMCrossbar* MakeCameraCrossbar(const std::string& node, std::shared_ptr<CrossbarOwner> owner)
{
    std::vector<v4l2::Input> inputs;
    if (node.empty() || FAILED(v4l2::Node(node).Inputs(&inputs)) || inputs.size() < 2)
        return nullptr;
    const v4l2::Node n(node);
    InputSwitch inputSwitch{[n](long input) { return n.SetInput(input); },
                            [n](long* input) { return n.CurrentInput(input); }};
    return MakeInputCrossbar(std::move(inputs), std::move(inputSwitch), std::move(owner));
}
