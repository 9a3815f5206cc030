// What identifies a video input device across replugging and reboots, as
// its property bag answers it: "VendorId" and "ProductId" (USB ids, four
// lower-case hexadecimal digits), "SerialNumber" and "BusPath" (the port it
// is plugged into). Never included by the system's own code.
#pragma once

#include <string>

#include "com/guid.h"

struct DeviceIdentity {
    std::string vendorId, productId, serial, busPath;  // empty where unknown
};

// The value of a property bag name, false for a name it does not hold or
// an empty value.
bool IdentityProperty(const DeviceIdentity& identity, const char* name, std::string* value);
