#include "com/trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

std::string TrustRefusal(mode_t mode, uid_t owner)
{
    if (S_ISLNK(mode))
        return "a symbolic link, not a regular file";
    if (S_ISDIR(mode))
        return "a folder, not a regular file";
    if (!S_ISREG(mode))
        return "not a regular file";
    if (owner != ::geteuid() && owner != 0)
        return "owned by uid " + std::to_string(owner) + ", not by you or root";
    if ((mode & (S_IWGRP | S_IWOTH)) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "writable by %s (mode %04o)",
                      (mode & S_IWOTH) != 0 ? "others" : "its group",
                      static_cast<unsigned>(mode & 07777));
        return text;
    }
    return {};
}

HRESULT CheckTrustedFile(const std::string& path, std::string* reason)
{
    std::string dummy;
    reason = reason != nullptr ? reason : &dummy;
    reason->clear();
    // A relative name would be found from whatever folder the process is in.
    if (path.empty() || path[0] != '/') {
        *reason = "not an absolute path";
        return E_ACCESSDENIED;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        *reason = std::strerror(errno);
        return E_ACCESSDENIED;
    }
    *reason = TrustRefusal(st.st_mode, st.st_uid);
    return reason->empty() ? S_OK : E_ACCESSDENIED;
}

void ReportRefusedFile(const std::string& path, const std::string& reason)
{
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard guard(lock);
    if (!reported.insert(path).second)
        return;
    // The path may come from the registry's text: its control characters
    // are shown, not sent to the terminal.
    std::string shown;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        } else {
            shown += ch;
        }
    }
    std::fprintf(stderr, "%s: refused: %s\n", shown.c_str(), reason.c_str());
}
