#include "win/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

bool WriteFileAtomically(const std::string& path, const std::string& contents)
{
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0644) == 0;
    for (std::size_t done = 0; ok && done < contents.size();) {
        ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temp.c_str());
    return false;
}
