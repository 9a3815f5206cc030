// The base of every filter of the graph: the base interfaces, its class id,
// the graph and name it was added under and its pins. The element is the
// derived filter's (GetElement).
#pragma once

#include <string>

#include "com/unknown.h"
#include "dshow/base/critsec.h"
#include "dshow/base/pins.h"
#include "dshow/dshow.h"

class COM_API CGraphFilterBase : public CUnknown, public IBaseFilter {
public:
    // outer: the aggregating object, or null.
    CGraphFilterBase(const char* objectName, REFCLSID clsid, LPUNKNOWN outer = nullptr,
                     ComModuleState& module = ThisComModule());
    ~CGraphFilterBase() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetClassID(CLSID* clsid) override;
    // The graph changes the element's state; the filter has none of its own.
    HRESULT Stop() override { return S_OK; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Run(REFERENCE_TIME) override { return S_OK; }
    // The state of the element (none: stopped).
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, const char* name) override;
    // The name given by the graph.
    HRESULT QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT EnumPins(IEnumPins** pins) override;

    IFilterGraph* Graph() const { return m_pGraph; }

protected:
    CPinList m_pins;
    CCritSec m_csFilter;  // the filter's state

private:
    const CLSID m_clsid;
    IFilterGraph* m_pGraph = nullptr;  // not counted: the graph holds the filter
    std::string m_filterName;
};
