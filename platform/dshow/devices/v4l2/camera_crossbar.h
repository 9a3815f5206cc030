// The crossbar of a camera or capture board whose node has two or more
// inputs: the inputs with their names and types, one output (the device's
// decoder), routed with the node's input calls. Never included by the
// system's own code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dshow/devices/v4l2/v4l2_model.h"
#include "dshow/dshow.h"

// The filter the crossbar stands in front of, without a reference: the
// filter clears it when it goes. Through its graph, capture is stopped and
// started again when the driver will not switch inputs while streaming.
struct CrossbarOwner {
    IBaseFilter* filter = nullptr;
};

// The line said (on standard error, and by the crossbar page) when an input
// could only be switched with capture stopped.
inline constexpr char kInputSwitchRestartedCapture[] =
    "The device was busy: capture was stopped to switch the input, and started again.";

// A crossbar over the node's inputs, with one reference; null when the node
// has fewer than two inputs (or cannot be read). Route answers S_FALSE when
// it had to stop and restart capture to switch.
COM_API IAMCrossbar* MakeCameraCrossbar(const std::string& node,
                                        std::shared_ptr<CrossbarOwner> owner);

// How a crossbar switches and reads the routed input: a node's calls, or
// (tests) a stand-in for them.
struct InputSwitch {
    std::function<HRESULT(long)> set;
    std::function<HRESULT(long*)> current;
};
// The same crossbar over the inputs and the switch, with one reference.
COM_API IAMCrossbar* MakeInputCrossbar(std::vector<v4l2::Input> inputs, InputSwitch inputSwitch,
                                       std::shared_ptr<CrossbarOwner> owner);
