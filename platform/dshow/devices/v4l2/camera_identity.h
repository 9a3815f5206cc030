// What identifies a camera across replugging and reboots: for a USB camera
// the kernel's description of its node, else what GStreamer's device
// properties say. Never included by the system's own code.
#pragma once

#include <string>

#include "dshow/devices/device_identity.h"

typedef struct _GstDevice GstDevice;

// The camera's identity: its node's (when it is a USB device's), with the
// bus path the device properties give where they give one.
DeviceIdentity IdentifyCamera(GstDevice* device, const std::string& node);

// A camera node's identity from the kernel's device tree under sysfsRoot
// ("/sys" but in tests): the node's class entry
// <sysfsRoot>/class/video4linux/<node> links to its device, a USB
// interface whose parent holds idVendor, idProduct and serial. The bus path
// is the USB device's place under <sysfsRoot>/devices. Empty when the node
// is not a USB device's.
COM_API DeviceIdentity IdentifyUsbNode(const std::string& sysfsRoot, const std::string& node);
