// The capture pin's format control of a video input device: the frame size
// the device is asked for (IAMStreamConfig) and a log of what it was asked
// (IOrvexFormatLog), the formats it offers, and the format page it lists
// (ISpecifyPropertyPages). Never included by the system's own code.
#pragma once

#include <mutex>
#include <vector>

#include "com/unknown.h"
#include "dshow/devices/camera_probe.h"
#include "dshow/dshow.h"

class CStreamConfig final : public CUnknown,
                            public IAMStreamConfig,
                            public IOrvexFormatLog,
                            public ISpecifyPropertyPages {
public:
    // Starts at the device's default size.
    explicit CStreamConfig(EntryPtr entry);

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetFormat(AM_MEDIA_TYPE* mt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** out) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override;
    HRESULT GetPages(CAUUID* pages) override;
    int SetFormatCalls() override;
    bool Attempt(int i, int* width, int* height, bool* accepted) override;

    FrameSize Size();
    // Frames come as Motion-JPEG at the current size.
    bool Compressed();
    // The current format (its type as the frames come).
    VirtualFormat Format();
    // A camera's source element's caps for the current format: the format
    // chosen from the node's list, else raw (in the first raw format the
    // node lists at the size) or Motion-JPEG frames of the current size at
    // whatever rate the camera gives.
    std::string CameraCaps();

private:
    bool CompressedLocked() const;
    // A listed camera at the current size in the usual type: the first of
    // the node's formats in that type and size; null when none is listed.
    const CameraFormat* UsualLocked() const;
    // Whether the device's formats are declared one by one (each a type,
    // a size and a rate), rather than as sizes in one type.
    bool Declared() const { return !m_entry->device && !m_entry->virt.formats.empty(); }
    // Whether the device is a camera whose node listed its formats.
    bool Listed() const { return m_entry->device && !m_entry->cameraFormats.empty(); }
    struct Try {
        FrameSize size;
        bool accepted;
    };
    EntryPtr m_entry;
    std::mutex m_lock;
    FrameSize m_size;
    VirtualFormat m_format;  // declared formats: the current one
    int m_chosen = -1;       // listed formats: the one asked for; -1: the size's usual one
    std::vector<Try> m_attempts;
};
