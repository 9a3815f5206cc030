// The seam between a node and the kernel.
#include "dshow/devices/v4l2/node_seam.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace v4l2 {

namespace {

class KernelDriver final : public NodeDriver {
public:
    int Open(const std::string& path, int* handle) override
    {
        int fd;
        do fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        *handle = fd;
        return fd < 0 ? errno : 0;
    }
    int Call(int handle, unsigned long request, void* arg) override
    {
        int r;
        do r = ::ioctl(handle, request, arg);
        while (r < 0 && errno == EINTR);
        return r < 0 ? errno : 0;
    }
    void Close(int handle) override { ::close(handle); }
};

struct Attached {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<NodeDriver>> drivers;
};

Attached& TheAttached()
{
    static Attached* attached = new Attached;  // lives until the process ends
    return *attached;
}

}  // namespace

std::shared_ptr<NodeDriver> DriverAt(const std::string& path)
{
    static const std::shared_ptr<NodeDriver> kernel = std::make_shared<KernelDriver>();
    Attached& attached = TheAttached();
    const std::lock_guard<std::mutex> hold(attached.lock);
    const auto it = attached.drivers.find(path);
    return it == attached.drivers.end() ? kernel : it->second;
}

void AttachDriver(const std::string& path, std::shared_ptr<NodeDriver> driver)
{
    Attached& attached = TheAttached();
    const std::lock_guard<std::mutex> hold(attached.lock);
    if (driver)
        attached.drivers[path] = std::move(driver);
    else
        attached.drivers.erase(path);
}

}  // namespace v4l2
