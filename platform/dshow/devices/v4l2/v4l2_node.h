// The calls on a camera's node (/dev/videoN): its controls, inputs and
// formats. The node is opened for each call and closed after it, so that a
// camera that was pulled out and plugged in again is found at its node
// again, and nothing here holds the device while the source element opens
// it. Every failure is a result code (v4l2::ResultOfErrno); a node that has
// gone answers HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED). Never
// included by the system's own code.
#pragma once

#include <string>
#include <vector>

#include "dshow/devices/v4l2/v4l2_model.h"

namespace v4l2 {

class COM_API Node {
public:
    explicit Node(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }

    // Every control the page shows, in the device's order, with its menu
    // and its current value (the default for a control that cannot be
    // read).
    HRESULT Controls(std::vector<OrvexControlInfo>* controls) const;
    // A read-only or inactive control: E_ACCESSDENIED; a grabbed one: busy;
    // a value outside the range: E_INVALIDARG; all without asking the
    // driver. Otherwise what the driver says.
    HRESULT SetControl(long id, long value) const;

    HRESULT Inputs(std::vector<Input>* inputs) const;
    HRESULT CurrentInput(long* index) const;
    HRESULT SetInput(long index) const;

    // Every format of the capture type that the source element can
    // deliver, each size and rate, in the device's order.
    HRESULT Formats(std::vector<Format>* formats) const;

private:
    std::string m_path;
};

}  // namespace v4l2
