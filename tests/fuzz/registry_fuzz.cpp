// libFuzzer target: the registry file's text. Whatever the text, what is
// kept writes out as text that reads back to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "com/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegKey root;
    RegistryParse(text, &root);
    const std::string written = RegistrySerialize(root);
    RegKey again;
    if (RegistryParse(written, &again) != 0 || RegistrySerialize(again) != written)
        std::abort();
    return 0;
}
