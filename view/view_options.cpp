#include "view_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool ParseInt(const char* text, int* value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 100000)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool ParseSize(const char* text, int* width, int* height)
{
    const char* x = std::strchr(text, 'x');
    if (x == nullptr)
        return false;
    const std::string w(text, x);
    return ParseInt(w.c_str(), width) && ParseInt(x + 1, height) && *width > 0 && *height > 0;
}

ViewOptions Bad(std::string error)
{
    ViewOptions options;
    options.action = ViewOptions::kBad;
    options.error = std::move(error);
    return options;
}

}  // namespace

ViewOptions ParseViewOptions(int argc, char** argv)
{
    ViewOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            options.action = ViewOptions::kHelp;
        } else if (arg == "--version") {
            options.action = ViewOptions::kVersion;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--device") {
            if (!hasValue || !ParseInt(argv[++i], &options.device))
                return Bad("--device needs a device number (0 is the first)");
        } else if (arg == "--size") {
            if (!hasValue || !ParseSize(argv[++i], &options.width, &options.height))
                return Bad("--size needs a size such as 640x480");
        } else {
            return Bad("unknown option " + arg);
        }
    }
    return options;
}

void PrintViewUsage(std::FILE* out)
{
    std::fputs(
        "Usage: orvex-view [--device N] [--size WxH] [--demo]\n"
        "Shows a camera's picture, to set it up (light, exposure, framing).\n"
        "\n"
        "  --device N   the Nth video device, counted from 0 (default 0)\n"
        "  --size WxH   the frame size to ask for (default 352x288); the nearest\n"
        "               size the device accepts is used\n"
        "  --demo       the built-in demo camera instead of the devices\n"
        "  --help       this text\n"
        "  --version    the version\n"
        "\n"
        "Right-click the picture (or press the Menu key, or Shift+F10) for the\n"
        "menu. S saves a snapshot to the current file (capture.bmp at first;\n"
        "the title says where), Ctrl+S chooses the file, F toggles full\n"
        "screen, Esc leaves it, Ctrl+Q quits.\n",
        out);
}
