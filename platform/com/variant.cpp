// Strings and variants.
#include "com/variant.h"

#include <cstdlib>
#include <cstring>

BSTR SysAllocString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    // The length includes the terminating NUL, so "ab" takes 3 bytes.
    const std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void SysFreeString(BSTR text)
{
    std::free(text);
}

void VariantInit(VARIANT* v)
{
    v->vt = VT_EMPTY;
    v->bstrVal = nullptr;
}

HRESULT VariantClear(VARIANT* v)
{
    if (v == nullptr)
        return E_POINTER;
    // Only a string is freed; any other type is just reset to empty.
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    VariantInit(v);
    return S_OK;
}
