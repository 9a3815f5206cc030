// A video input device's source filter, what the device's moniker binds
// to. Never included by the system's own code.
#pragma once

#include "dshow/devices/device_backend.h"
#include "dshow/dshow.h"

// A new source filter for the device; its interface riid in *ppv.
COM_API HRESULT CreateDeviceSourceFilter(const DevicePtr& device, REFIID riid, void** ppv);
