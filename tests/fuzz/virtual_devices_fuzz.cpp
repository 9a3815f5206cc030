// libFuzzer target: the virtual-device declarations. Whatever the text, every
// device that is declared carries a name and frame sizes inside the bounds
// the rest of the platform trusts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dshow/devices/virtual_devices.h"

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
    }
    return 0;
}
