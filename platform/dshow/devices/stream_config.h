// The capture pin's format control of a video input device: the format the
// device is asked for (IAMStreamConfig) and a log of what it was asked
// (IOrvexFormatLog), the formats it offers, and the format page it lists
// (ISpecifyPropertyPages). Never included by the system's own code.
#pragma once

#include <mutex>
#include <vector>

#include "com/unknown.h"
#include "dshow/devices/device_backend.h"
#include "dshow/dshow.h"

class CStreamConfig final : public CUnknown,
                            public IAMStreamConfig,
                            public IOrvexFormatLog,
                            public IOrvexDeviceName,
                            public ISpecifyPropertyPages {
public:
    // Starts at the device's first declared format, else at its default
    // size in its usual format there.
    explicit CStreamConfig(DevicePtr device);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetFormat(AM_MEDIA_TYPE* mt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** out) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override;
    HRESULT GetPages(CAUUID* pages) override;
    int SetFormatCalls() override;
    bool Attempt(int i, int* width, int* height, bool* accepted) override;
    HRESULT GetDeviceName(std::string* name) override;

    // The current format, as the device's frames come in it.
    DeviceFormat Format();

private:
    // One of the listed formats asked for as it is: its type and size, at
    // the exact frame time asked (frameTime > 0); null when none is.
    const DeviceFormat* ListedExactly(const GUID& subtype, FrameSize size,
                                      REFERENCE_TIME frameTime) const;
    // Of the declared formats of that type and size, the one at the frame
    // time asked, else the first; null when none has that type and size.
    const DeviceFormat* Declared(const GUID& subtype, FrameSize size,
                                 REFERENCE_TIME frameTime) const;

    struct Try {
        FrameSize size;
        bool accepted;
    };
    const DevicePtr m_device;
    const DeviceFeatures m_features;
    const FormatListing m_listing;
    const std::vector<DeviceFormat> m_formats;  // as the device lists them
    std::mutex m_lock;
    DeviceFormat m_format;
    std::vector<Try> m_attempts;
};
