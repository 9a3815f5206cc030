// The source filter of the first video input device the system lists (the
// first of the virtual devices a test declares), as a host opens it.
#pragma once

#include "dshow/dshow.h"

// The filter with one reference; null when no device is listed or it cannot
// be opened.
inline IBaseFilter* OpenFirstVideoDevice()
{
    ICreateDevEnum* devEnum = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum))))
        return nullptr;
    IEnumMoniker* monikers = nullptr;
    devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
    devEnum->Release();
    if (monikers == nullptr)
        return nullptr;
    IMoniker* moniker = nullptr;
    IBaseFilter* source = nullptr;
    if (monikers->Next(1, &moniker, nullptr) == S_OK) {
        moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&source));
        moniker->Release();
    }
    monikers->Release();
    return source;
}
