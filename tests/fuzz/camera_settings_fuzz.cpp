// libFuzzer target: the per-camera settings file. Whatever the text, no
// control is kept twice nor more than the bound, and what was kept writes
// back as a file that reads back the same, with nothing skipped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    const std::vector<SavedControl> saved = ParseCameraSettings(text, &problems);
    if (saved.size() > 256)
        std::abort();
    std::vector<OrvexControlInfo> controls;
    for (const SavedControl& s : saved) {
        for (const OrvexControlInfo& c : controls)
            if (c.id == s.id)
                std::abort();
        OrvexControlInfo c;
        c.id = s.id;
        c.value = s.value;
        c.name = s.name;
        controls.push_back(c);
    }
    std::vector<std::string> again;
    const std::vector<SavedControl> back =
        ParseCameraSettings(FormatCameraSettings(controls), &again);
    if (!again.empty() || back.size() != saved.size())
        std::abort();
    for (std::size_t i = 0; i < back.size(); ++i)
        if (back[i].id != saved[i].id || back[i].value != saved[i].value ||
            back[i].name != saved[i].name)
            std::abort();
    return 0;
}
