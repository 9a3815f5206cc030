// libFuzzer target: the virtual-device declarations. Whatever the text, every
// device that is declared carries a name and frame sizes inside the bounds
// the rest of the platform trusts, formats of those sizes at rates in
// bounds, and a type for every crossbar input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dshow/devices/virtual/virtual_devices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const VirtualDevice& device : ParseVirtualDevices(text, "fuzz")) {
        if (device.name.empty())
            std::abort();
        for (const FrameSize& s : device.sizes)
            if (s.width < 1 || s.width > kMaxVirtualFrameSide || s.height < 1 ||
                s.height > kMaxVirtualFrameSide || !device.Accepts(s.width, s.height))
                std::abort();
        for (const DeviceFormat& f : device.formats)
            if (f.size.width < 1 || f.size.width > kMaxVirtualFrameSide || f.size.height < 1 ||
                f.size.height > kMaxVirtualFrameSide || f.rate.denominator != 1 ||
                f.rate.numerator < 1 || f.rate.numerator > unsigned(kMaxVirtualFps) ||
                !device.Accepts(f.size.width, f.size.height))
                std::abort();
        if (device.crossbarTypes.size() != device.crossbarInputs.size())
            std::abort();
    }
    return 0;
}
