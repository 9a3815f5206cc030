// What a crossbar's pins are called: one output, the device's video decoder,
// and the inputs by index. Shared by the crossbars of virtual boards and of
// camera nodes; never included by the system's own code.
#pragma once

#include "dshow/dshow.h"

// The text of pin `index` (output 0, or an input below `inputs`), the
// input's from inputText(index); E_INVALIDARG for any other pin.
template <class InputText>
HRESULT CrossbarPinText(BOOL isInput, long index, long inputs, const char** text,
                        InputText inputText)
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
