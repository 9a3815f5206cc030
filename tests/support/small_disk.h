// A full disk without touching the machine's: a small file system of the
// test's own (tmpfs in a user and mount namespace of a child process),
// where namespaces are allowed.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace small_disk {

inline bool WriteText(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Runs body in a child process that sees a tmpfs of `bytes` mounted on
// folder (which must exist), its standard error going to errorFile.
// Returns body's result, or -1 when this machine allows no user and mount
// namespaces (the caller skips).
inline int Run(const std::string& folder, std::size_t bytes, const std::string& errorFile,
               const std::function<int()>& body)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(100);
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            ::_exit(100);
        const std::string size = "size=" + std::to_string(bytes);
        if (::mount("none", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
            ::_exit(100);
        if (std::freopen(errorFile.c_str(), "w", stderr) == nullptr)
            ::_exit(101);
        const int result = body();
        std::fflush(nullptr);
        ::_exit(result);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (!WIFEXITED(status))
        return 102;
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

}  // namespace small_disk
