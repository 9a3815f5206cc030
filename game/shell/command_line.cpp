#include "shell/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shell/how_to_play.h"

namespace {

constexpr long kMaxFrames = 1000000000;

// The options that take a value, as "--name VALUE" or "--name=VALUE".
bool TakesValue(const char* option)
{
    return std::strcmp(option, "--record") == 0 || std::strcmp(option, "--frames") == 0 ||
           std::strcmp(option, "--size") == 0;
}

// Splits "--name=value" into name and value; value is null without '='.
void SplitOption(const char* arg, std::string& name, const char*& value)
{
    const char* eq = std::strchr(arg, '=');
    name = eq ? std::string(arg, eq) : std::string(arg);
    value = eq ? eq + 1 : nullptr;
}

bool ParseFrames(const char* text, long& frames)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < 1 || n > kMaxFrames)
        return false;
    frames = n;
    return true;
}

// "WIDTHxHEIGHT", each a whole number from 16 to 4096.
bool ParseSize(const char* text, int& width, int& height)
{
    long w = 0, h = 0;
    const char* p = text;
    for (long* n : {&w, &h}) {
        if (*p < '0' || *p > '9')
            return false;
        char* end = nullptr;
        errno = 0;
        *n = std::strtol(p, &end, 10);
        if (errno != 0 || *n < 16 || *n > 4096)
            return false;
        p = end;
        if (n == &w && *p++ != 'x')
            return false;
    }
    if (*p != '\0')
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

CommandLine Bad(std::string error)
{
    CommandLine c;
    c.action = CommandLine::kBad;
    c.error = std::move(error);
    return c;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine c;
    for (int i = 1; i < argc; ++i) {
        std::string name;
        const char* value = nullptr;
        SplitOption(argv[i], name, value);
        if (TakesValue(name.c_str()) && value == nullptr) {
            if (i + 1 >= argc)
                return Bad(name + " needs a value");
            value = argv[++i];
        } else if (!TakesValue(name.c_str()) && value != nullptr) {
            return Bad(name + " takes no value");
        }

        if (name == "--help" || name == "-h") {
            c.action = CommandLine::kHelp;
        } else if (name == "--version") {
            if (c.action != CommandLine::kHelp)
                c.action = CommandLine::kVersion;
        } else if (name == "--demo") {
            c.demo = true;
        } else if (name == "--headless") {
            c.headless = true;
        } else if (name == "--size") {
            if (!ParseSize(value, c.width, c.height))
                return Bad("--size needs WIDTHxHEIGHT, each from 16 to 4096");
        } else if (name == "--stats") {
            c.stats = true;
        } else if (name == "--record") {
            if (*value == '\0')
                return Bad("--record needs a file name");
            c.record = value;
        } else if (name == "--frames") {
            if (!ParseFrames(value, c.frames))
                return Bad("--frames needs a whole number from 1 to 1000000000");
        } else {
            return Bad("unknown option " + std::string(argv[i]));
        }
    }
    return c;
}

void PrintUsage(std::FILE* out)
{
    std::fputs(
        "usage: orvex [--demo] [--headless] [--record FILE] [--frames N] [--size WxH]\n"
        "             [--stats]\n"
        "       orvex --help | --version\n"
        "\n"
        "Kragmoor: stand in front of the camera and play with your body.\n"
        "\n"
        "  --demo           play on the built-in demo camera instead of real cameras\n"
        "  --headless       open no window (also without a display)\n"
        "  --record FILE    record the shown video to FILE (Matroska)\n"
        "  --frames N       stop after N frames\n"
        "  --size WxH       ask the camera for W x H frames (352x288 unless given)\n"
        "  --stats          at exit, print frames shown and dropped, the filters' time\n"
        "                   per frame in each game state and the frames' delay\n"
        "  --help           show this text\n"
        "  --version        show the version\n"
        "\n",
        out);
    std::fputs(kHowToPlay, out);
}

void PrintVersion(std::FILE* out)
{
    std::fputs("Kragmoor (orvex) " KRAGMOOR_VERSION "\n", out);
}

bool CommandLineAsksForDemo(int argc, char** argv)
{
    if (argv == nullptr)
        return false;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0)
            return true;
        // A value is not an option: "--record --demo" records to "--demo".
        if (TakesValue(argv[i]))
            ++i;
    }
    return false;
}
