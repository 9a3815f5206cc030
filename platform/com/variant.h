// Strings and variants as objects hand them across their interfaces. Strings
// are UTF-8. A BSTR comes from SysAllocString and goes with SysFreeString; a
// VARIANT is emptied (and what it holds freed) with VariantClear.
#pragma once

#include <cstdint>

#include "com/guid.h"
#include "com/hresult.h"

using BSTR = char*;
// A copy of text; null for a null text or when out of memory.
COM_API BSTR SysAllocString(const char* text);
COM_API void SysFreeString(BSTR text);

enum VARENUM : std::uint16_t { VT_EMPTY = 0, VT_BSTR = 8 };
struct VARIANT {
    std::uint16_t vt;
    BSTR bstrVal;
};
COM_API void VariantInit(VARIANT* v);
// Frees what the variant holds and empties it.
COM_API HRESULT VariantClear(VARIANT* v);
