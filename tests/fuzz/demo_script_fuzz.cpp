// libFuzzer target: the demo camera's script. Whatever the text, the keys it
// keeps run forward in time and every pose the script gives is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "demo/demo_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    const DemoScript script = ParseDemoScript(text, &errors);
    for (std::size_t i = 1; i < script.keys.size(); ++i)
        if (!(script.keys[i - 1].time < script.keys[i].time))
            std::abort();
    for (double t : {0.0, 0.5, 1.0, 7.25, 1e5}) {
        DemoKeyframe pose;
        if (script.PoseAt(t, &pose) &&
            !(std::isfinite(pose.x) && std::isfinite(pose.y) && std::isfinite(pose.height)))
            std::abort();
    }
    return 0;
}
