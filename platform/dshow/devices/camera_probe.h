// The video input devices as an enumeration lists them, and the real
// cameras among them: what GStreamer's device monitor reports, what each
// camera offers and when a new one is plugged in. Never included by the
// system's own code.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>
#include <vector>

#include "dshow/devices/virtual_devices.h"

// One format a camera's node offers, and the caps its source element is
// asked for it with.
struct COM_API CameraFormat {
    std::string type;  // as the format page names it: YUY2, MJPG, NV12, ...
    FrameSize size;
    unsigned rateNumerator = 0, rateDenominator = 1;  // frames a second; 0: not named
    std::string media;                                // video/x-raw, image/jpeg, ...
    std::string rawFormat;                            // raw video: the format's name
    // 100 ns units; 0 when the rate is not named.
    long long FrameTime() const;
    std::string Caps() const;
    // As the format page lists it (the rate rounded to whole frames).
    VirtualFormat AsVirtual() const;
};

// One device as enumerated: a camera (device set) or a virtual device.
struct COM_API DeviceEntry {
    ~DeviceEntry();
    std::string name;
    GstDevice* device = nullptr;
    GstCaps* caps = nullptr;  // what the camera offers
    // What the camera's node lists, each type, size and rate; empty when the
    // node could not be read (the caps then tell the sizes).
    std::vector<CameraFormat> cameraFormats;
    VirtualDevice virt;

    bool NameReadable() const { return device != nullptr || !virt.nameUnreadable; }
    bool VideoInfo() const { return device != nullptr || virt.videoInfo; }
    bool DeliversDV() const { return device == nullptr && virt.dvDecoder; }
    bool CompressedOnly() const;
    bool Accepts(int width, int height) const;
    // A camera is read as Motion-JPEG at this size when its raw frames
    // cannot come at 30 per second (USB cameras often offer raw frames
    // of their larger sizes only at a few per second) or not at all.
    bool PrefersMjpeg(FrameSize size) const;
    FrameSize DefaultSize() const;
    // A camera's node (/dev/videoN) as the device monitor names it; empty
    // for a virtual device or a camera reached otherwise.
    std::string NodePath() const;
    // The formats the device offers, as a format page lists them: a
    // virtual device's declared formats, else its sizes (the five common
    // ones for any size) in the one type its frames come in; the formats a
    // camera's node lists, else the camera's sizes, each in the type it is
    // read in.
    std::vector<VirtualFormat> Offered() const;
};

using EntryPtr = std::shared_ptr<DeviceEntry>;

// Appends the cameras the device monitor reports (class Video/Source), only
// nodes that deliver video frames, each node once; none when the variable
// ORVEX_REAL_DEVICES is "0".
void AddCameras(std::vector<EntryPtr>* entries);
