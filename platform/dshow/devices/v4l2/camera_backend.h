// A camera as a device backend: what GStreamer's device object offers and
// makes (its caps, its source element), with what its V4L2 node lists and
// does (formats, controls, inputs, identity). Never included by the
// system's own code.
#pragma once

#include <string>
#include <vector>

#include "dshow/devices/device_backend.h"
#include "dshow/devices/v4l2/v4l2_node.h"

typedef struct _GstDevice GstDevice;
typedef struct _GstCaps GstCaps;

// One format a camera's node offers, and the caps its source element is
// asked for it with.
struct COM_API CameraFormat {
    std::string type;  // as the format page names it: YUY2, MJPG, NV12, ...
    FrameSize size;
    FrameRate rate{0, 1};   // numerator 0: not named
    std::string media;      // video/x-raw, image/jpeg, ...
    std::string rawFormat;  // raw video: the format's name

    DeviceFormat AsFormat() const { return {type, size, rate}; }
    std::string Caps() const;
};

// The camera's V4L2 node (/dev/videoN), as the V4L2 provider
// ("device.path") or the PipeWire one ("api.v4l2.path") names it; empty for
// a camera reached otherwise.
std::string CameraNodePath(GstDevice* device);

class COM_API CameraBackend final : public DeviceBackend {
public:
    // device and caps: references are taken. formats: what the camera's
    // node lists, each type, size and rate; empty when the node could not
    // be read (the caps then tell the sizes).
    CameraBackend(std::string name, GstDevice* device, GstCaps* caps,
                  std::vector<CameraFormat> formats);
    ~CameraBackend() override;
    CameraBackend(const CameraBackend&) = delete;
    CameraBackend& operator=(const CameraBackend&) = delete;

    const std::string& Name() const override { return m_name; }
    DeviceFeatures Features() const override { return {}; }
    DeviceIdentity Identity() const override;

    FormatListing Listing() const override;
    std::vector<DeviceFormat> Formats() const override;
    FrameSize DefaultSize() const override;
    bool Accepts(FrameSize size) const override;
    bool CompressedOnly() const override;
    DeviceFormat UsualFormat(FrameSize size) const override;

    GstElement* MakeElement(const DeviceFormat& format) override;

    HRESULT Controls(std::vector<OrvexControlInfo>* controls) override;
    HRESULT SetControl(long id, long value) override;

    std::vector<DeviceInput> Inputs() override;
    HRESULT CurrentInput(long* index) override;
    HRESULT SetInput(long index) override;

    // The source element's caps for a format: a listed one with its rate,
    // else the type at the size at whatever rate the camera gives.
    std::string CapsOf(const DeviceFormat& format) const;

private:
    // A camera is read as Motion-JPEG at this size when its raw frames
    // cannot come at 30 per second (USB cameras often offer raw frames of
    // their larger sizes only at a few per second) or not at all.
    bool PrefersMjpeg(FrameSize size) const;
    // The sizes the caps offer, each once, in their order.
    std::vector<FrameSize> CapsSizes() const;

    const std::string m_name;
    GstDevice* const m_device;
    GstCaps* const m_caps;
    const std::vector<CameraFormat> m_formats;
    const v4l2::Node m_node;  // no path: the camera is reached otherwise
};
