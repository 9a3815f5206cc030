// A replayed camera as a device (virtual devices of kind replay): a real
// camera's description answers at a node of its own through the node seam,
// so that what a camera goes through (its node's formats, the usual format,
// the controls and their pages, the crossbar, the per-camera settings, the
// hold) runs over a real camera's answers. Its frames are the demo scene in
// the format chosen: raw formats converted, Motion-JPEG encoded, at the
// demo's rate. Never included by the system's own code.
#pragma once

#include <memory>

#include "dshow/devices/replay/replay_driver.h"
#include "dshow/devices/v4l2/camera_backend.h"
#include "dshow/devices/virtual/virtual_devices.h"

namespace replay {

class COM_API ReplayBackend final : public CameraBackend {
public:
    // The camera a declaration of kind replay names. Its description is
    // read once a process, its notes said then on standard error, one line
    // each; a later enumeration finds the same driver, so its values stay.
    // Null, with one line, when the file is not a description.
    static std::shared_ptr<ReplayBackend> Make(const VirtualDevice& device);

    ReplayBackend(const VirtualDevice& device, std::shared_ptr<ReplayDriver> driver, GstCaps* caps,
                  std::vector<CameraFormat> formats);

    // As the declaration gives it, else as the description does: its serial,
    // its bus, and USB ids where the card name holds them ("(046d:0825)").
    DeviceIdentity Identity() const override;

private:
    GstElement* MakeSource(const DeviceFormat& format) override;
    bool AsksForRate() const override { return false; }

    const VirtualDevice m_device;
    const std::shared_ptr<ReplayDriver> m_driver;
};

// The node path a replayed camera of that name answers at.
COM_API std::string ReplayNodePath(const std::string& name);
// The driver of the replayed camera of that name; null before it was made.
COM_API std::shared_ptr<ReplayDriver> ReplayedCamera(const std::string& name);
// Forgets every replayed camera: the next enumeration reads the
// descriptions again, with their values (tests start from them).
COM_API void ForgetReplayedCameras();

}  // namespace replay
