// The GStreamer side of the video input devices: the source element of a
// virtual device and the demo camera element. Never included by the
// system's own code (only by the platform and its tests).
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dshow/devices/virtual/virtual_devices.h"

class VirtualHardware;

// A new floating element (a bin for file sources) delivering width x height
// video of the device: pattern devices videotestsrc (live, 30 fps); file
// devices filesrc ! decodebin, converted and scaled to the size; mjpeg
// devices their file's pictures of the size, as they are; demo devices the
// demo camera. Null when GStreamer or an element is missing.
COM_API GstElement* MakeVirtualSourceElement(const VirtualDevice& device, int width, int height);
// The same in one of the device's formats: raw frames for RGB24 (BGR bytes)
// and YUY2, Motion-JPEG for MJPG, H.264 for H264 (while x264enc is
// installed), and for a type nothing here makes a source whose frames are
// of that type (it offers them and delivers none).
// With hardware whose controls or inputs act on frames, they act on every
// frame before it is encoded.
COM_API GstElement* MakeVirtualSourceElement(const VirtualDevice& device,
                                             const DeviceFormat& format,
                                             std::shared_ptr<VirtualHardware> hardware);

// A filter bin (pads "sink" and "src") encoding raw frames as a camera's
// H.264: an Annex B byte stream, one picture a buffer, no pictures out of
// order (each leaves as soon as it is encoded), a key picture a second at
// fps. Null when GStreamer's x264enc is not installed.
COM_API GstElement* MakeH264Encoder(int fps);

// The demo camera at width x height and 30 fps: BGR frames, top-down (as
// GStreamer's raw video always is), time stamps n / 30 s from the start.
// scriptPath empty or unreadable: a person standing in the room; a script
// without keyframes: the empty room; a file with a script for each size:
// the one for width x height. live: frames leave at their time on the
// pipeline's clock, as a camera's do; otherwise as fast as they are taken.
// speed (1 to kMaxDemoSpeed): the same frames, speed times as many a second
// (time stamps n / (30 speed) s), for tests that play a long script.
COM_API GstElement* MakeDemoCameraElement(const std::string& scriptPath, int width, int height,
                                          bool live = true, int speed = 1);

// One JPEG picture in a run of bytes: where it starts (its SOI), its length
// up to and with its EOI, and the size its frame header gives.
struct JpegPicture {
    std::size_t offset = 0;
    std::size_t length = 0;
    int width = 0;
    int height = 0;
    bool operator==(const JpegPicture&) const = default;
};

// The whole pictures of data, in order: each from an SOI through its
// segments and at least one scan to its EOI, with a frame header. Bytes
// between pictures, and pictures cut short or malformed, are skipped.
COM_API std::vector<JpegPicture> FindJpegPictures(const std::uint8_t* data, std::size_t size);

constexpr std::size_t kMaxMjpegFileBytes = std::size_t(512) << 20;

// A live source of the JPEG pictures of the file at path that are
// width x height, handed on unchanged as image/jpeg at fps frames a second
// (time stamps n / fps s), the first again after the last. Null when the
// file cannot be read, is over kMaxMjpegFileBytes or holds no picture of
// that size.
COM_API GstElement* MakeMjpegFileElement(const std::string& path, int width, int height, int fps);
