// The one seam between a camera's node and the kernel: open, ioctl, close.
// A node's calls reach the device file at its path, unless a driver of our
// own is attached under that path (a replayed camera, replay_driver.h):
// then they reach that driver, through the same calls and the same
// structures. Never included by the system's own code.
#pragma once

#include <memory>
#include <string>

#include "dshow/dshow.h"

namespace v4l2 {

class NodeDriver {
public:
    virtual ~NodeDriver() = default;
    // 0 with *handle set, or the open's errno.
    virtual int Open(const std::string& path, int* handle) = 0;
    // 0, or the call's errno. Never EINTR.
    virtual int Call(int handle, unsigned long request, void* arg) = 0;
    virtual void Close(int handle) = 0;
};

// The driver a node at path reaches: the one attached there, else the
// kernel's.
COM_API std::shared_ptr<NodeDriver> DriverAt(const std::string& path);
// Calls on path reach driver from now on; null detaches it again. Any
// thread.
COM_API void AttachDriver(const std::string& path, std::shared_ptr<NodeDriver> driver);

}  // namespace v4l2
