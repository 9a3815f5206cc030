// Pins, pin lists and their enumerators.
#include "dshow/base/pins.h"

#include <gst/gst.h>

#include <cstdio>

#include "dshow/base/enumerator.h"
#include "dshow/base/gst_support.h"

namespace {

// {5C0B7C7E-2E63-4C55-8B7B-0E0F5D6B1A92}: the pin object itself, for the graph.
constexpr IID IID_CGraphPin{
    0x5C0B7C7E, 0x2E63, 0x4C55, {0x8B, 0x7B, 0x0E, 0x0F, 0x5D, 0x6B, 0x1A, 0x92}};

void CopyName(char (&to)[128], const std::string& from)
{
    std::snprintf(to, sizeof to, "%s", from.c_str());
}

// The pins of one filter; the enumerator holds a reference on the filter,
// which keeps its pins alive.
using CEnumPins = CEnumerator<IEnumPins, IID_IEnumPins, IPin, IPin*>;

IPin* HandOutPin(IPin* const& pin)
{
    pin->AddRef();
    return pin;
}

}  // namespace

// ---- CGraphPin ----------------------------------------------------------------

CGraphPin::CGraphPin(IBaseFilter* filter, const char* name, PIN_DIRECTION dir, const GUID& category,
                     const char* pad)
    : m_pFilter(filter), m_name(name), m_dir(dir), m_category(category), m_pad(pad)
{
}

CGraphPin::~CGraphPin()
{
    SetConnected(nullptr);
}

HRESULT CGraphPin::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IPin || riid == IID_IUnknown) {
        *ppv = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    if (riid == IID_CGraphPin) {
        *ppv = this;  // no reference: FromPin's caller holds the pin
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CGraphPin::AddRef()
{
    return m_pFilter->AddRef();
}
ULONG CGraphPin::Release()
{
    return m_pFilter->Release();
}

HRESULT CGraphPin::ConnectedTo(IPin** pin)
{
    if (pin == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *pin = m_pConnected;
    if (m_pConnected == nullptr)
        return VFW_E_NOT_CONNECTED;
    m_pConnected->AddRef();
    return S_OK;
}

HRESULT CGraphPin::QueryPinInfo(PIN_INFO* info)
{
    if (info == nullptr)
        return E_POINTER;
    info->pFilter = m_pFilter;
    m_pFilter->AddRef();
    info->dir = m_dir;
    CopyName(info->achName, m_name);
    return S_OK;
}

HRESULT CGraphPin::QueryDirection(PIN_DIRECTION* dir)
{
    if (dir == nullptr)
        return E_POINTER;
    *dir = m_dir;
    return S_OK;
}

HRESULT CGraphPin::QueryCategory(GUID* category)
{
    if (category == nullptr)
        return E_POINTER;
    *category = m_category;
    return S_OK;
}

HRESULT CGraphPin::ConnectionMediaType(CMediaType* mt)
{
    if (mt == nullptr)
        return E_POINTER;
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    auto* element = static_cast<GstElement*>(m_pFilter->GetElement());
    GstPad* pad = element ? gst_element_get_static_pad(element, m_pad.c_str()) : nullptr;
    if (pad == nullptr)
        return VFW_E_NOT_CONNECTED;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr)
        caps = gst_pad_peer_query_caps(pad, nullptr);
    gst_object_unref(pad);
    HRESULT hr = E_FAIL;
    if (caps != nullptr && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps)) {
        MediaTypeFromStructure(gst_caps_get_structure(caps, 0), mt);
        hr = S_OK;
    }
    if (caps)
        gst_caps_unref(caps);
    return hr;
}

void CGraphPin::SetConnected(IPin* peer)
{
    IPin* old = nullptr;
    {
        CAutoLock lock(&m_lock);
        old = m_pConnected;
        m_pConnected = peer;
        if (peer)
            peer->AddRef();
    }
    // Released outside the lock: it may be the last reference of a filter.
    if (old)
        old->Release();
}

bool CGraphPin::IsConnected() const
{
    CAutoLock lock(&m_lock);
    return m_pConnected != nullptr;
}

CGraphPin* CGraphPin::FromPin(IPin* pin)
{
    void* self = nullptr;
    if (pin == nullptr || FAILED(pin->QueryInterface(IID_CGraphPin, &self)))
        return nullptr;
    return static_cast<CGraphPin*>(self);
}

// ---- CPinList ------------------------------------------------------------------

CPinList::~CPinList()
{
    DisconnectAll();
}

CGraphPin* CPinList::Add(IBaseFilter* filter, const char* name, PIN_DIRECTION dir, const char* pad,
                         const GUID& category)
{
    m_pins.push_back(std::make_unique<CGraphPin>(filter, name, dir, category, pad));
    return m_pins.back().get();
}

HRESULT CPinList::Enumerate(IBaseFilter* filter, IEnumPins** out) const
{
    if (out == nullptr)
        return E_POINTER;
    std::vector<IPin*> pins;
    for (const auto& p : m_pins) pins.push_back(p.get());
    return HandOutNewObject(new CEnumPins("Pin enumerator", std::move(pins), HandOutPin, filter),
                            IID_IEnumPins, reinterpret_cast<void**>(out));
}

void CPinList::DisconnectAll()
{
    for (const auto& p : m_pins) p->SetConnected(nullptr);
}
