// A video input device as its source filter, the filter's format control,
// its crossbar and the device enumeration see it, whatever stands behind
// it: a camera's V4L2 node (v4l2/camera_backend.h) or a virtual device
// (virtual/virtual_backend.h). Those two are peers; everything else in
// this folder speaks to a device through this interface only. Never
// included by the system's own code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dshow/devices/device_format.h"
#include "dshow/devices/device_identity.h"
#include "dshow/dshow.h"

typedef struct _GstElement GstElement;

// What the device's source filter offers. A camera offers all of it; a
// virtual device may be declared without some, as old capture drivers
// were, so that the capture library's answers to them are tested.
struct DeviceFeatures {
    bool nameReadable = true;   // its property bag answers its name
    bool videoInfo = true;      // its formats are described by a VIDEOINFOHEADER
    bool streamConfig = true;   // its capture pin has a format control
    bool devicePages = true;    // its filter lists the device controls page
    bool formatPages = true;    // its format control lists the format page
    bool crossbarPages = true;  // its crossbar lists the crossbar page
    bool videoPort = false;     // a second pin, "VP", carries the same picture
    bool deliversDV = false;    // its frames are DV
};

// How a format is chosen among the device's formats.
enum class FormatListing {
    // Any size the device accepts, in the type its frames come in at that
    // size (Formats lists common sizes).
    Sizes,
    // A camera's node listed its formats: one of them, asked for with its
    // exact rate, is taken as it is; any other size the camera accepts, in
    // its usual type there.
    Listed,
    // Only the declared formats: type and size together, the rate picking
    // among those that agree on both.
    Declared,
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;

    // ---- identity
    virtual const std::string& Name() const = 0;
    virtual DeviceFeatures Features() const = 0;
    virtual DeviceIdentity Identity() const = 0;

    // ---- formats
    virtual FormatListing Listing() const = 0;
    // The formats as a format page lists them, in the device's order.
    virtual std::vector<DeviceFormat> Formats() const = 0;
    virtual FrameSize DefaultSize() const = 0;
    virtual bool Accepts(FrameSize size) const = 0;
    // Only compressed frames (Motion-JPEG, H.264) come from the device.
    virtual bool CompressedOnly() const = 0;
    // The format frames of this size come in when none of the listed ones
    // was chosen: the device's usual type at that size, at its usual rate.
    virtual DeviceFormat UsualFormat(FrameSize size) const = 0;

    // ---- the source element
    // A new floating element delivering the format's frames on its pad
    // "src" (and, with a video port, the same on "vp"); null when it cannot
    // be made.
    virtual GstElement* MakeElement(const DeviceFormat& format) = 0;

    // ---- controls, as IOrvexDeviceControls answers them
    virtual HRESULT Controls(std::vector<OrvexControlInfo>* controls) = 0;
    virtual HRESULT SetControl(long id, long value) = 0;

    // ---- the crossbar's inputs; none: the device has no crossbar
    virtual std::vector<DeviceInput> Inputs() = 0;
    virtual HRESULT CurrentInput(long* index) = 0;
    // HRESULT_FROM_WIN32(ERROR_BUSY): the driver switches only while the
    // device is not streaming.
    virtual HRESULT SetInput(long index) = 0;
};

using DevicePtr = std::shared_ptr<DeviceBackend>;
