// Filters over GStreamer. A filter is a COM object that stands for one
// GStreamer element; the graph puts the element into its pipeline.
//
// CTransInPlaceFilter stands over an element derived from GstBaseTransform
// that works in place: one sink pad ("Input") and one source pad ("Output")
// carrying the same caps. During negotiation the derived filter's
// CheckInputType decides which caps the element accepts (and offers, since
// caps pass unchanged); per buffer the element maps the buffer (writable
// when the filter modifies data) and calls Transform with it as an
// IMediaSample. Transform runs on the streaming thread under the filter's
// receive lock; the filter object may go before its element, which then
// passes buffers on untouched.
#pragma once

#include "com/unknown.h"
#include "dshow/base/filter_base.h"
#include "dshow/base/media_types.h"
#include "dshow/base/setup.h"
#include "dshow/dshow.h"

struct FilterLink;  // between the object and its element

class COM_API CTransInPlaceFilter : public CGraphFilterBase, public IAMovieSetup {
public:
    // modifiesData: Transform writes into the buffer, which must then be
    // writable (the element makes it so). On failure *phr is set. The pins:
    // "Input" (pad sink) and "Output" (pad src).
    CTransInPlaceFilter(const char* name, LPUNKNOWN outer, REFCLSID clsid, HRESULT* phr,
                        bool modifiesData = true, ComModuleState& module = ThisComModule());
    ~CTransInPlaceFilter() override;

    DECLARE_IUNKNOWN
    // IAMovieSetup here, the filter interfaces from the base.
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The element's state follows the filter's.
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
    // The element is named after the filter while it is outside a bin.
    HRESULT JoinFilterGraph(IFilterGraph* graph, const char* name) override;
    void* GetElement() override;
    // Through the filter mapper, from GetSetupData; S_FALSE when it is null.
    HRESULT Register() override;
    HRESULT Unregister() override;

    // S_OK accepts the type, anything else refuses it. Runs during
    // negotiation, on whichever thread negotiates.
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut);
    // The in-place filter never proposes a type: E_UNEXPECTED (and in debug
    // modules a debug break, since a call means a fault in the caller).
    virtual HRESULT GetMediaType(int position, CMediaType* mediaType);
    virtual const AMOVIESETUP_FILTER* GetSetupData();
    // One buffer, in place. S_OK passes it on, S_FALSE drops it, a failure
    // stops the stream with an error.
    virtual HRESULT Transform(IMediaSample* sample) = 0;

protected:
    // Detaches the element, so that no buffer reaches a half-destroyed
    // filter.
    void OnFinalRelease() override;

private:
    void DetachElement();

    FilterLink* m_pLink;
    void* m_pElement;  // GstElement*, one reference
    const bool m_bDebugModule;
};
