/*
 * Decides whether a file may choose the code the process runs, by checking its type, owner and
 * write bits and those of every folder above it. OpenTrustedFile walks an absolute path from / one
 * name at a time, applying FolderTrustRefusal to each folder and TrustRefusal to the final file.
 * It keeps the last descriptor open so the caller can reopen exactly the checked file through
 * OpenFileName. ReportRefusedFile prints each refused path at most once per process.
 */
#include "com/trust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

// Rules run in order, so the first failure names the refusal: a file writable by both group and
// others reads "writable by others (mode 0666)".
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

// Unlike TrustRefusal, group write passes here, and the folder type is left to the caller, which
// tests S_ISDIR before calling.
std::string FolderTrustRefusal(mode_t mode, uid_t owner)
{
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (owner != ::geteuid() && owner != 0)
        return "owned by uid " + std::to_string(owner) + ", not by you or root";
    // Others may write only under the sticky bit: /tmp, mode 1777 and owned by root, passes, while
    // a folder of mode 0777 is refused.
    if ((mode & S_IWOTH) != 0 && (mode & S_ISVTX) == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "writable by others (mode %04o)",
                      static_cast<unsigned>(mode & 07777));
        return text;
    }
    return {};
}

namespace {

// A missing name, or a file where a folder was expected, counts as not found; any other errno
// becomes a refusal quoting its message.
HRESULT NotFoundOr(int error, std::string* reason)
{
    if (error == ENOENT || error == ENOTDIR)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    *reason = std::strerror(error);
    return E_ACCESSDENIED;
}

// Opens name in the folder at, not following a link, and reads what it is.
int OpenStep(int at, const std::string& name, struct stat* st)
{
    // With O_PATH and O_NOFOLLOW a symbolic link is opened as the link itself, so fstat reports
    // S_IFLNK and the checks see the link, not its target.
    const int fd = ::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, st) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

HRESULT OpenTrustedFile(const std::string& path, int* fd, std::string* reason)
{
    std::string dummy;
    reason = reason != nullptr ? reason : &dummy;
    reason->clear();
    *fd = -1;
    // A relative name would be found from whatever folder the process is in.
    if (path.empty() || path[0] != '/') {
        *reason = "not an absolute path";
        return E_ACCESSDENIED;
    }
    struct stat st {};
    int current = OpenStep(AT_FDCWD, "/", &st);
    if (current < 0)
        return NotFoundOr(errno, reason);
    std::string walked;  // the folders passed, as the refusal names them
    std::size_t begin = 1;
    for (;;) {
        // The folder open now must be one that only its owner changes.
        if (!S_ISDIR(st.st_mode)) {
            ::close(current);
            return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        }
        if (std::string why = FolderTrustRefusal(st.st_mode, st.st_uid); !why.empty()) {
            ::close(current);
            *reason = "folder " + (walked.empty() ? std::string("/") : walked) + ": " + why;
            return E_ACCESSDENIED;
        }
        while (begin < path.size() && path[begin] == '/') ++begin;
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string name = path.substr(begin, end - begin);
        // A name followed only by slashes is the last, so a trailing slash still ends the walk on
        // that name; repeated slashes were skipped above.
        const bool last = path.find_first_not_of('/', end) == std::string::npos;
        // For the path "/" the first name is already empty, giving "a folder, not a regular file".
        if (name.empty()) {  // the path names a folder
            ::close(current);
            *reason = TrustRefusal(S_IFDIR, st.st_uid);
            return E_ACCESSDENIED;
        }
        const int next = OpenStep(current, name, &st);
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        ::close(current);
        if (next < 0)
            return NotFoundOr(error, reason);
        current = next;
        walked += "/" + name;
        begin = end;
        if (last)
            break;
        // Only a name with more to follow is tested for a link here; a final link is refused by
        // TrustRefusal, and a middle non-folder fails S_ISDIR on the next pass.
        if (S_ISLNK(st.st_mode)) {
            ::close(current);
            *reason = "folder " + walked + ": " + FolderTrustRefusal(st.st_mode, st.st_uid);
            return E_ACCESSDENIED;
        }
    }
    *reason = TrustRefusal(st.st_mode, st.st_uid);
    if (!reason->empty()) {
        ::close(current);
        return E_ACCESSDENIED;
    }
    *fd = current;
    return S_OK;
}

HRESULT CheckTrustedFile(const std::string& path, std::string* reason)
{
    int fd = -1;
    const HRESULT hr = OpenTrustedFile(path, &fd, reason);
    if (fd >= 0)
        ::close(fd);
    return hr;
}

std::string OpenFileName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

void ReportRefusedFile(const std::string& path, const std::string& reason)
{
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard guard(lock);
    // The set holds every refused path for the life of the process, so a repeat prints nothing.
    if (!reported.insert(path).second)
        return;
    // The path may come from the registry's text: its control characters
    // are shown, not sent to the terminal.
    std::string shown;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // Control bytes and DEL print as \xHH, e.g. a newline shows as \x0A, keeping one refusal
        // on one line.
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
