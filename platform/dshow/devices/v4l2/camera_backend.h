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

// The formats of a node that its source element can deliver; none when the
// node cannot be read.
COM_API std::vector<CameraFormat> CameraFormatsOfNode(const v4l2::Node& node);
// A new caps holding each of the formats (their rates included).
COM_API GstCaps* CapsOfCameraFormats(const std::vector<CameraFormat>& formats);

class COM_API CameraBackend : public DeviceBackend {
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

    // The source, then a caps filter asking it for the format.
    GstElement* MakeElement(const DeviceFormat& format) final;

    HRESULT Controls(std::vector<OrvexControlInfo>* controls) override;
    HRESULT SetControl(long id, long value) override;

    std::vector<DeviceInput> Inputs() override;
    HRESULT CurrentInput(long* index) override;
    HRESULT SetInput(long index) override;

    // The source element's caps for a format: a listed one with its rate,
    // else the type at the size at whatever rate the camera gives.
    std::string CapsOf(const DeviceFormat& format) const;

protected:
    // A camera reached through a node of our own (replay_backend.h): no
    // device object; caps: a reference is taken.
    CameraBackend(std::string name, GstCaps* caps, std::vector<CameraFormat> formats,
                  std::string nodePath);
    const v4l2::Node& Node() const { return m_node; }
    // A new floating element delivering the camera's frames, caps asked
    // for by the filter after it.
    virtual GstElement* MakeSource(const DeviceFormat& format);
    // Whether the filter asks for the format's rate too; false for a source
    // whose frames come at a rate of their own.
    virtual bool AsksForRate() const { return true; }

private:
    // A camera is read as Motion-JPEG at this size when its raw frames
    // cannot come at 30 per second (USB cameras often offer raw frames of
    // their larger sizes only at a few per second) or not at all.
    bool PrefersMjpeg(FrameSize size) const;
    // The type frames of this size come in unless a format is chosen: raw
    // frames, else Motion-JPEG where it is better or the only other way,
    // else H.264 (the dearest to decode, and a picture late).
    std::string UsualType(FrameSize size) const;
    // The sizes the caps offer, each once, in their order.
    std::vector<FrameSize> CapsSizes() const;

    const std::string m_name;
    GstDevice* const m_device;  // null: reached through a node of our own
    GstCaps* const m_caps;
    const std::vector<CameraFormat> m_formats;
    const v4l2::Node m_node;  // no path: the camera is reached otherwise
};
