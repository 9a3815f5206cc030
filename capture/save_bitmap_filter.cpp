// The snapshot filter: a request from the UI thread, and the BMP file written
// from the next frame on the streaming thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "capture_internal.h"

namespace {

constexpr char kDefaultFileName[] = "capture.bmp";
constexpr int kHeadersSize = 54;  // file header (14 bytes) and information header (40)

void Put16(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Writes everything unless the file refuses; short writes are continued.
bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Rows of 3 * width bytes whose length is not a multiple of 4: the frame
// buffer's rows are already padded, but the BMP's padding is written as zeros
// rather than whatever the buffer holds there. Gathered in chunks so that a
// frame costs a few writes, not one per row.
void WritePaddedRows(int fd, const unsigned char* frame, int width, int height, int widthStep)
{
    const std::size_t pixels = 3 * static_cast<std::size_t>(width);
    const std::size_t row = static_cast<std::size_t>(widthStep);
    unsigned char chunk[16384];
    std::size_t used = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = frame + y * row;
        if (row > sizeof chunk) {
            static const unsigned char zeros[4] = {};
            if (!WriteAll(fd, src, pixels) || !WriteAll(fd, zeros, row - pixels))
                return;
            continue;
        }
        if (used + row > sizeof chunk) {
            if (!WriteAll(fd, chunk, used))
                return;
            used = 0;
        }
        std::memcpy(chunk + used, src, pixels);
        std::memset(chunk + used + pixels, 0, row - pixels);
        used += row;
    }
    WriteAll(fd, chunk, used);
}

}  // namespace

CSaveBitmapFilter::CSaveBitmapFilter()
{
    orvexCopyName(m_szFileName, kDefaultFileName, sizeof m_szFileName);
}

CSaveBitmapFilter::CSaveBitmapFilter(const CSaveBitmapFilter& other)
    : COrvexFilter(other), m_bSaveRequested(other.m_bSaveRequested.load())
{
    std::lock_guard lock(other.m_nameLock);
    orvexCopyName(m_szFileName, other.m_szFileName, sizeof m_szFileName);
}

CSaveBitmapFilter& CSaveBitmapFilter::operator=(const CSaveBitmapFilter& other)
{
    if (this == &other)
        return *this;
    COrvexFilter::operator=(other);
    // One lock at a time: two filters assigned to each other on two threads
    // cannot wait for each other.
    char name[sizeof m_szFileName];
    {
        std::lock_guard lock(other.m_nameLock);
        orvexCopyName(name, other.m_szFileName, sizeof name);
    }
    {
        std::lock_guard lock(m_nameLock);
        orvexCopyName(m_szFileName, name, sizeof m_szFileName);
    }
    m_bSaveRequested.store(other.m_bSaveRequested.load(), std::memory_order_release);
    return *this;
}

CSaveBitmapFilter::~CSaveBitmapFilter() = default;

void CSaveBitmapFilter::FilterStart() {}
void CSaveBitmapFilter::FilterStop() {}

void CSaveBitmapFilter::SaveBitmap()
{
    m_bSaveRequested.store(1, std::memory_order_release);
}

int CSaveBitmapFilter::GetFileName(char* name, int size) const
{
    if (name == nullptr || size < 1)
        return -1;
    std::lock_guard lock(m_nameLock);
    orvexCopyName(name, m_szFileName, static_cast<std::size_t>(size));
    return static_cast<int>(std::strlen(name));
}

void CSaveBitmapFilter::Transform(unsigned char* frame)
{
    if (m_bSaveRequested.load(std::memory_order_acquire) == 0)
        return;
    char name[sizeof m_szFileName];
    {
        // The UI thread is storing a new name this very moment: the request
        // stays for the next frame, which then sees the new name.
        std::unique_lock lock(m_nameLock, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        // Cleared before writing: a file that cannot be written is not tried
        // again.
        m_bSaveRequested.store(0, std::memory_order_relaxed);
        orvexCopyName(name, m_szFileName, sizeof name);
    }

    // Never waiting on the streaming thread: a FIFO without a reader fails at
    // once rather than blocking the frame, and only a regular file is
    // written.
    const int fd =
        ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }

    const int width = OrvexFilterAccess::Width();
    const int height = OrvexFilterAccess::Height();
    const int widthStep = OrvexFilterAccess::WidthStep();
    // The frame's rows are the BMP's rows: bottom-up, blue-green-red, padded
    // to 4 bytes. Where 3 * width is a multiple of 4 that is imageSize bytes;
    // otherwise the pixels counted include each row's padding.
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(widthStep) * height;

    unsigned char headers[kHeadersSize] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    Put32(headers + 2, kHeadersSize + pixelBytes);  // file size
    Put32(headers + 10, kHeadersSize);              // offset of the pixels
    Put32(headers + 14, 40);                        // information header size
    Put32(headers + 18, static_cast<std::uint32_t>(width));
    Put32(headers + 22, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
    Put16(headers + 26, 1);                                   // planes
    Put16(headers + 28, 24);                                  // bits per pixel
    // Compression, image size, resolutions and colour counts stay 0.

    if (WriteAll(fd, headers, sizeof headers)) {
        if (widthStep == 3 * width)
            WriteAll(fd, frame, pixelBytes);
        else
            WritePaddedRows(fd, frame, width, height, widthStep);
    }
    ::close(fd);
}
