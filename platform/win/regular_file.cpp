#include "win/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int OpenRegularFile(const std::string& path, FileRead* result, int* error)
{
    FileRead dummyResult;
    int dummyError;
    result = result ? result : &dummyResult;
    error = error ? error : &dummyError;
    *error = 0;
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = errno;
        *result = errno == ENOENT ? FileRead::Missing : FileRead::Unreadable;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : 0;
        *result = FileRead::NotRegular;
        ::close(fd);
        return -1;
    }
    // Regular files never block; the flag is dropped so that callers see
    // ordinary reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *result = FileRead::Ok;
    return fd;
}

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* text,
                         int* error)
{
    text->clear();
    FileRead result;
    int dummyError;
    error = error ? error : &dummyError;
    const int fd = OpenRegularFile(path, &result, error);
    if (fd < 0)
        return result;
    // One byte beyond the limit tells a file that is too large. The buffer
    // starts at the file's size, not at the limit: zero-filling a limit of
    // tens of megabytes for every small file costs a noticeable part of a
    // second each.
    const std::size_t limit = maxBytes + 1;
    struct stat st {};
    const std::size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0
                                 ? static_cast<std::size_t>(st.st_size) + 1
                                 : std::size_t{4096};
    std::string buffer(std::min(limit, size), '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == buffer.size()) {
            // The file grew while being read, or its size was not known.
            if (buffer.size() == limit)
                break;
            buffer.resize(std::min(limit, buffer.size() * 2));
        }
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            ::close(fd);
            return FileRead::Unreadable;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const bool tooLarge = done > maxBytes;
    buffer.resize(tooLarge ? maxBytes : done);
    *text = std::move(buffer);
    return tooLarge ? FileRead::TooLarge : FileRead::Ok;
}

std::string DescribeFileRead(FileRead result, int error, std::size_t maxBytes)
{
    switch (result) {
        case FileRead::Ok:
            return "read";
        case FileRead::Missing:
            return "no such file";
        case FileRead::NotRegular:
            return error == EISDIR ? "a folder, not a file" : "not a regular file";
        case FileRead::Unreadable:
            return error != 0 ? std::strerror(error) : "cannot be read";
        case FileRead::TooLarge:
            return "larger than " + std::to_string(maxBytes) + " bytes";
    }
    return "cannot be read";
}

namespace {

void Say(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
}

// Where a write to path lands: path itself, or the file its links lead to.
// False for a link that leads nowhere or to what is not a regular file.
bool WriteTarget(const std::string& path, std::string* target, std::string* why)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        *target = path;
        return true;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        Say(why, std::string("a link that leads nowhere (") + std::strerror(errno) + ")");
        return false;
    }
    *target = resolved;
    std::free(resolved);
    if (::stat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Say(why, "a link to " + *target + ", which is not a regular file");
        return false;
    }
    return true;
}

// The rights a new file gets: 0666 less the process's umask, read where
// the kernel shows it (umask() itself cannot be read without being set,
// which would race with other threads creating files).
mode_t NewFileMode()
{
    std::string status;
    if (ReadRegularFile("/proc/self/status", 64 * 1024, &status) != FileRead::Ok)
        return 0644;
    const std::size_t at = status.find("\nUmask:");
    if (at == std::string::npos)
        return 0644;
    const unsigned long mask = std::strtoul(status.c_str() + at + 8, nullptr, 8);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool StageFile(const std::string& path, const std::string& contents, StagedFile* staged,
               std::string* why)
{
    *staged = {};
    if (!WriteTarget(path, &staged->target, why))
        return false;
    staged->temp = staged->target + ".XXXXXX";
    const int fd = ::mkstemp(staged->temp.data());
    if (fd < 0) {
        Say(why, std::strerror(errno));
        staged->temp.clear();
        return false;
    }
    // The new file has the rights of the one it replaces (a list kept
    // private stays private), or those the user gives new files.
    struct stat old {};
    const mode_t mode = ::stat(staged->target.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                            ? old.st_mode & 07777
                            : NewFileMode();
    bool ok = ::fchmod(fd, mode) == 0;
    int error = ok ? 0 : errno;
    for (std::size_t done = 0; ok && done < contents.size();) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        error = ok ? 0 : (n < 0 ? errno : ENOSPC);
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        Say(why, std::strerror(error));
        DiscardStagedFile(*staged);
    }
    return ok;
}

bool CommitStagedFile(const StagedFile& staged, std::string* why)
{
    if (std::rename(staged.temp.c_str(), staged.target.c_str()) == 0)
        return true;
    Say(why, std::strerror(errno));
    DiscardStagedFile(staged);
    return false;
}

void DiscardStagedFile(const StagedFile& staged)
{
    if (!staged.temp.empty())
        ::unlink(staged.temp.c_str());
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* why)
{
    StagedFile staged;
    return StageFile(path, contents, &staged, why) && CommitStagedFile(staged, why);
}
