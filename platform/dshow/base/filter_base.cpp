// The base of every filter of the graph.
#include "dshow/base/filter_base.h"

#include <gst/gst.h>

#include <cstdio>

#include "dshow/base/pipeline_state.h"

CGraphFilterBase::CGraphFilterBase(const char* objectName, REFCLSID clsid, LPUNKNOWN outer,
                                   ComModuleState& module)
    : CUnknown(objectName, outer, module), m_clsid(clsid)
{
}

CGraphFilterBase::~CGraphFilterBase() = default;

HRESULT CGraphFilterBase::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    // IMediaFilter and IPersist are answered with the IBaseFilter pointer, which serves for both
    // because IBaseFilter derives from them.
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CGraphFilterBase::GetClassID(CLSID* clsid)
{
    if (clsid == nullptr)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

HRESULT CGraphFilterBase::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    if (state == nullptr)
        return E_POINTER;
    *state = ElementFilterState(static_cast<GstElement*>(GetElement()), milliseconds);
    return S_OK;
}

HRESULT CGraphFilterBase::JoinFilterGraph(IFilterGraph* graph, const char* name)
{
    CAutoLock lock(&m_csFilter);
    m_pGraph = graph;
    // Leaving a graph, or joining one without a name, clears the name.
    m_filterName = graph != nullptr && name != nullptr ? name : "";
    return S_OK;
}

HRESULT CGraphFilterBase::QueryFilterInfo(FILTER_INFO* info)
{
    if (info == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_csFilter);
    // snprintf cuts a long name to fit achName and always ends it with a terminator.
    std::snprintf(info->achName, sizeof info->achName, "%s", m_filterName.c_str());
    info->pGraph = m_pGraph;
    // The caller gets a counted reference to the graph and must release it, although the filter's
    // own pointer is not counted.
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

HRESULT CGraphFilterBase::EnumPins(IEnumPins** pins)
{
    return m_pins.Enumerate(this, pins);
}
