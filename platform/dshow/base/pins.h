// Pins and pin lists. A pin is one pad of the filter's
// element: the graph links pins by linking those pads, and each pin
// remembers the pin it is connected to. Pins live as long as their filter
// and count their references on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dshow/base/critsec.h"
#include "dshow/dshow.h"

// One pin of a filter. Its references are its filter's.
class COM_API CGraphPin final : public IPin {
public:
    CGraphPin(IBaseFilter* filter, const char* name, PIN_DIRECTION dir, const GUID& category,
              const char* pad);
    ~CGraphPin();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* dir) override;
    HRESULT QueryCategory(GUID* category) override;
    HRESULT ConnectionMediaType(CMediaType* mt) override;

    // The graph's side. The peer is held with a reference (null: none).
    void SetConnected(IPin* peer);
    bool IsConnected() const;
    const char* PadName() const { return m_pad.c_str(); }
    IBaseFilter* Filter() const { return m_pFilter; }
    PIN_DIRECTION Direction() const { return m_dir; }
    // The pin object behind an interface of this platform; null for others.
    static CGraphPin* FromPin(IPin* pin);

private:
    IBaseFilter* const m_pFilter;  // not counted: the filter owns the pin
    const std::string m_name;
    const PIN_DIRECTION m_dir;
    const GUID m_category;
    const std::string m_pad;
    mutable CCritSec m_lock;
    IPin* m_pConnected = nullptr;
};

// The pins of a filter, kept in the order they were added.
class COM_API CPinList {
public:
    CPinList() = default;
    CPinList(const CPinList&) = delete;
    CPinList& operator=(const CPinList&) = delete;
    ~CPinList();

    CGraphPin* Add(IBaseFilter* filter, const char* name, PIN_DIRECTION dir, const char* pad,
                   const GUID& category = GUID_NULL);
    HRESULT Enumerate(IBaseFilter* filter, IEnumPins** out) const;
    int Count() const { return static_cast<int>(m_pins.size()); }
    CGraphPin* At(int i) const { return m_pins[i].get(); }
    // Every pin's connection dropped (the graph does this when it removes
    // the filter, which breaks the reference cycle between connected pins).
    void DisconnectAll();

private:
    std::vector<std::unique_ptr<CGraphPin>> m_pins;
};
