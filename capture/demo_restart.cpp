// The program run again at once with the built-in demo camera as its only
// device. The device list is read when the library is loaded, so the
// environment must say so before the program starts; a program may call
// this from its .preinit_array, before any library's initialisers, and it
// therefore uses nothing of the library's own state.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "capture_internal.h"

namespace {

constexpr const char* kDemoVariables[] = {"ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"};

bool IsDeviceVariable(const char* entry)
{
    for (const char* name : {"ORVEX_REAL_DEVICES=", "ORVEX_DEMO_CAMERA=", "ORVEX_VIRTUAL_DEVICES="})
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    return false;
}

// The device variables are the demo's, each once, and no other: a program
// started under it is not started again.
bool IsDemoEnvironment(char** envp)
{
    std::size_t devices = 0, demo = 0;
    for (char** e = envp; e && *e; ++e) {
        if (IsDeviceVariable(*e))
            ++devices;
        for (const char* wanted : kDemoVariables) demo += std::strcmp(*e, wanted) == 0;
    }
    return devices == std::size(kDemoVariables) && demo == std::size(kDemoVariables);
}

void SayNoSwitch(const char* program, int error)
{
    std::fprintf(stderr, "%s: cannot switch to the demo camera: %s\n", program ? program : "orvex",
                 std::strerror(error));
}

}  // namespace

char** orvexDemoEnvironment(char** envp)
{
    if (IsDemoEnvironment(envp))
        return nullptr;
    std::size_t count = 0;
    for (char** e = envp; e && *e; ++e) ++count;
    auto** env =
        static_cast<char**>(std::malloc((count + std::size(kDemoVariables) + 1) * sizeof(char*)));
    if (env == nullptr)
        return nullptr;
    std::size_t n = 0;
    for (char** e = envp; e && *e; ++e)
        if (!IsDeviceVariable(*e))
            env[n++] = *e;
    for (const char* wanted : kDemoVariables) env[n++] = const_cast<char*>(wanted);
    env[n] = nullptr;
    return env;
}

void orvexRestartWithDemoCamera(const char* program, char** argv, char** envp)
{
    if (IsDemoEnvironment(envp))
        return;
    if (argv == nullptr || argv[0] == nullptr) {
        SayNoSwitch(program, EINVAL);
        return;
    }
    char** env = orvexDemoEnvironment(envp);
    if (env == nullptr) {
        SayNoSwitch(program, ENOMEM);
        return;
    }
    execve("/proc/self/exe", argv, env);
    SayNoSwitch(program, errno);
    std::free(env);
}
