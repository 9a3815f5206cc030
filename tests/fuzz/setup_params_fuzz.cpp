// libFuzzer target: the parameter file's reading rules. Whatever the text, a
// file read whole writes back as a line that reads back the same, and the
// bounds leave no count above its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/setup_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SetupParams params;
    std::string problem;
    const SetupFileRead read = ParseSetupText(text, params, "fuzz", &problem);
    if ((read == SetupFileRead::Complete) != problem.empty())
        std::abort();
    SetupParams again;
    if (ParseSetupText(FormatSetupLine(params), again, "again") != SetupFileRead::Complete ||
        FormatSetupLine(again) != FormatSetupLine(params))
        std::abort();
    BoundSetupParams(params);
    if (params.cleanSize > kMaxCleanSize || params.dilateIterations > kMaxDilateIterations ||
        BoundSetupParams(params))
        std::abort();
    return 0;
}
