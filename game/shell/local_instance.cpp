#include "shell/local_instance.h"

#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

constexpr char kRequest[] = "present\n";
constexpr char kAnswer[] = "ok\n";
// A peer that neither speaks nor answers is given up after this long.
constexpr int kPeerMs = 2000;

// The abstract name: a leading NUL, then the application's id, the user and
// the display.
sockaddr_un Address(const std::string& display, socklen_t* length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "org.kragmoor.Kragmoor/" + std::to_string(::getuid()) + "/" + display;
    const std::size_t n = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), n);
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

bool SameUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Reads exactly `text` from fd within the peer's time; false otherwise.
bool Receive(int fd, const char* text)
{
    const std::size_t size = std::strlen(text);
    char got[16] = {};
    std::size_t have = 0;
    while (have < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPeerMs) != 1)
            return false;
        const ssize_t n = ::read(fd, got + have, size - have);
        if (n <= 0)
            return false;
        have += static_cast<std::size_t>(n);
    }
    return std::memcmp(got, text, size) == 0;
}

bool Send(int fd, const char* text)
{
    const std::size_t size = std::strlen(text);
    return ::send(fd, text, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// Asks the copy listening at `address` to present its window.
bool AskToPresent(const sockaddr_un& address, socklen_t length)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool asked = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                       SameUser(fd) && Send(fd, kRequest) && Receive(fd, kAnswer);
    ::close(fd);
    return asked;
}

}  // namespace

LocalInstance::LocalInstance(const std::string& display, std::function<void()> onPresent)
    : onPresent_(std::move(onPresent))
{
    socklen_t length = 0;
    const sockaddr_un address = Address(display, &length);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::listen(fd, 4) == 0) {
        listening_ = fd;
        watch_ = g_unix_fd_add(fd, G_IO_IN, OnConnection, this);
        claim_ = Claim::kOurs;
        return;
    }
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE && AskToPresent(address, length))
        claim_ = Claim::kHandedOver;
}

LocalInstance::~LocalInstance()
{
    if (watch_ != 0)
        g_source_remove(watch_);
    if (listening_ >= 0)
        ::close(listening_);
}

gboolean LocalInstance::OnConnection(int fd, GIOCondition, gpointer data)
{
    auto* self = static_cast<LocalInstance*>(data);
    const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return G_SOURCE_CONTINUE;
    const bool asked = SameUser(peer) && Receive(peer, kRequest);
    if (asked)
        Send(peer, kAnswer);
    ::close(peer);
    if (asked && self->onPresent_)
        self->onPresent_();
    return G_SOURCE_CONTINUE;
}
