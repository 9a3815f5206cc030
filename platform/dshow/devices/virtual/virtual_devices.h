// Virtual video input devices: what the file named by ORVEX_VIRTUAL_DEVICES
// declares (one device per line; docs/virtual-devices.md), parsed without
// GStreamer so that the declarations can be checked on their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "com/guid.h"
#include "dshow/devices/device_format.h"

enum class VirtualKind { Pattern, File, Demo, Mjpeg, Replay };

// The controls a virtual device may have, by their key in the file.
constexpr const char* kVirtualControlKeys[] = {"brightness",
                                               "contrast",
                                               "saturation",
                                               "exposure-auto",
                                               "exposure",
                                               "white-balance-auto",
                                               "white-balance-temperature",
                                               "backlight-compensation",
                                               "power-line-frequency"};

struct COM_API VirtualDevice {
    std::string name;
    VirtualKind kind = VirtualKind::Pattern;
    std::vector<FrameSize> sizes;   // empty: every size from 1 x 1 to 4096 x 4096
    std::string pattern = "smpte";  // kind pattern
    std::string path;    // kind file: the video; kind mjpeg: the pictures; kind demo: the script
                         // (may be empty); kind replay: the camera's description
    std::string script;  // kind replay: the demo scene's script (may be empty)
    std::vector<std::string> crossbarInputs;  // empty: no crossbar
    std::vector<std::string> crossbarTypes;   // one per input: composite, s-video, tuner, camera
    std::vector<DeviceFormat> formats;        // empty: the sizes, in the one type they come in
    std::vector<std::string> controls;        // keys of kVirtualControlKeys, in the file's order
    std::vector<std::string> busyControls;    // keys whose writes the device refuses as busy
    bool streamConfig = true;                 // false: the capture pin has no format control
    bool devicePages = true;                  // false: the source filter lists no pages
    bool formatPages = true;                  // false: the format control lists no pages
    bool crossbarPages = true;                // false: the crossbar lists no pages
    bool videoPort = false;
    bool dvDecoder = false;
    bool nameUnreadable = false;
    bool videoInfo = true;        // false: the format block is not a VIDEOINFOHEADER
    bool compressedOnly = false;  // only MJPG is offered
    int failAfter = 0;            // > 0: the device vanishes after that many frames
    int stallAfter = 0;           // > 0: the device goes silent after that many frames
    int speed = 1;  // kinds demo and replay: frames leave speed times faster than 30 a second
    int mains = 0;  // 50 or 60: the room's lights flicker at twice that; 0: no lights
    // What identifies the device as a camera's plug identifies it: USB
    // vendor and product (four lower-case hex digits each), serial number
    // and the path of the port it is plugged into; empty where not given.
    std::string vendorId, productId, serial, busPath;

    bool Accepts(int width, int height) const;
    bool HasControl(std::string_view key) const;
};

constexpr int kMaxVirtualFrameSide = 4096;
constexpr int kMaxDemoSpeed = 1000;
constexpr int kMaxVirtualFps = 240;
constexpr std::size_t kMaxVirtualFormats = 64;

// Parses one line. true with *device filled for a declaration; false for a
// blank or comment line (*error empty) or a bad one (*error says why).
COM_API bool ParseVirtualDeviceLine(std::string_view line, VirtualDevice* device,
                                    std::string* error);

// Every good declaration of the text, in order; each bad line is reported on
// standard error as "where:line: reason" and skipped.
COM_API std::vector<VirtualDevice> ParseVirtualDevices(std::string_view text,
                                                       const std::string& where);

// The devices of the file named by ORVEX_VIRTUAL_DEVICES; none when the
// variable is unset or empty, the file unreadable (reported) or over 1 MiB.
COM_API std::vector<VirtualDevice> LoadVirtualDevices();
