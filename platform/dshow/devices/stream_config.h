// The capture pin's format control of a video input device: the frame size
// the device is asked for (IAMStreamConfig) and a log of what it was asked
// (IOrvexFormatLog). Never included by the system's own code.
#pragma once

#include <mutex>
#include <vector>

#include "com/unknown.h"
#include "dshow/devices/camera_probe.h"
#include "dshow/dshow.h"

class CStreamConfig final : public CUnknown, public IAMStreamConfig, public IOrvexFormatLog {
public:
    // Starts at the device's default size.
    explicit CStreamConfig(EntryPtr entry);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetFormat(AM_MEDIA_TYPE* mt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** out) override;
    int SetFormatCalls() override;
    bool Attempt(int i, int* width, int* height, bool* accepted) override;

    FrameSize Size();
    // Frames come as Motion-JPEG at the current size.
    bool Compressed();

private:
    bool CompressedLocked() const;
    struct Try {
        FrameSize size;
        bool accepted;
    };
    EntryPtr m_entry;
    std::mutex m_lock;
    FrameSize m_size;
    std::vector<Try> m_attempts;
};
