// The cameras among the video input devices: what GStreamer's device
// monitor reports, each with what its node lists, and when a new one is
// plugged in. Never included by the system's own code.
#pragma once

#include <vector>

#include "dshow/devices/device_backend.h"

// Appends the cameras the device monitor reports (class Video/Source), only
// nodes that deliver video frames, each node once; none when the variable
// ORVEX_REAL_DEVICES is "0".
void AddCameras(std::vector<DevicePtr>* devices);
