// The enumerators of the graph's objects (IEnumPins, IEnumMoniker): a list
// fixed when the enumerator is made, handed out in order by Next, S_FALSE
// once it is spent, Reset to start again.
#pragma once

#include <utility>
#include <vector>

#include "com/unknown.h"

// IEnum has Next(ULONG, IItem**, ULONG*) and Reset(); iid is its IID. Each
// Item becomes an IItem with a reference through the handOut function.
template <class IEnum, const IID& iid, class IItem, class Item>
class CEnumerator final : public CUnknown, public IEnum {
public:
    using HandOut = IItem* (*)(const Item& item);

    // keep (may be null) is held with a reference while the enumerator
    // lives: the object that keeps the items alive.
    CEnumerator(const char* objectName, std::vector<Item> items, HandOut handOut,
                IUnknown* keep = nullptr)
        : CUnknown(objectName, nullptr), m_items(std::move(items)), m_handOut(handOut), m_keep(keep)
    {
        if (m_keep)
            m_keep->AddRef();
    }
    ~CEnumerator() override
    {
        if (m_keep)
            m_keep->Release();
    }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == iid)
            return GetInterface(static_cast<IEnum*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT Next(ULONG count, IItem** out, ULONG* fetched) override
    {
        if (out == nullptr || (count > 1 && fetched == nullptr))
            return E_POINTER;
        ULONG n = 0;
        for (; n < count && m_next < m_items.size(); ++n, ++m_next)
            out[n] = m_handOut(m_items[m_next]);
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }

private:
    const std::vector<Item> m_items;
    const HandOut m_handOut;
    IUnknown* const m_keep;
    std::size_t m_next = 0;
};
