// What a virtual device keeps in itself, as a camera does: the values of its
// picture controls and the input its crossbar routes, for as long as the
// program runs, whichever source filter is open on it; and what they do to
// its frames. Never included by the system's own code.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dshow/devices/virtual/virtual_devices.h"
#include "dshow/dshow.h"

class COM_API VirtualHardware {
public:
    // The device's hardware, made at its first use (by name).
    static std::shared_ptr<VirtualHardware> For(const VirtualDevice& device);
    // Forgets every device's values (tests start from the defaults).
    static void ForgetAll();

    explicit VirtualHardware(const VirtualDevice& device);

    std::vector<OrvexControlInfo> Controls();
    HRESULT SetControl(long id, long value);
    bool HasControls() const { return !m_controls.empty(); }

    // The device vanished (told to fail, it stopped as a camera pulled out
    // does): its controls and inputs answer that it is gone until a source
    // element is made on it again (it was plugged in again).
    bool Gone() const { return m_gone.load(); }
    void SetGone(bool gone) { m_gone.store(gone); }

    long Input() const { return m_input.load(); }
    void SetInput(long input) { m_input.store(input); }
    long Inputs() const { return m_inputs; }

    // Whether frames need Process: the device has controls or inputs to
    // switch between, or lights that flicker.
    bool ActsOnFrames() const { return HasControls() || m_inputs > 1 || m_mains != 0; }
    // Streaming thread: one BGR frame, rows of stride bytes. An input other
    // than the first shows an even grey field; then the exposure and the
    // white balance (held, or following the scene while automatic), the
    // saturation, the contrast and the brightness act on it. Last, where the
    // room's lights flicker with its mains and the power-line control does
    // not say that mains, a band of brightness rolls through the picture.
    void Process(std::uint8_t* frame, int width, int height, int stride);

    // The exposure's gain while automatic, as the last frame left it.
    double AutoGain() const { return m_autoGain.load(); }
    // What the automatic modes have reached, as their value controls show
    // it while automatic: the exposure time and the colour temperature.
    long ReachedExposure() const;
    long ReachedTemperature() const;

private:
    struct Control {
        OrvexControlInfo info;  // value unused: see value below
        std::atomic<long> value;
        bool busy = false;  // refuses every write, as a driver busy streaming may
    };
    Control* Find(long id);
    long Value(long id, long fallback);
    // The device has the mode control and it is not manual.
    bool Automatic(long mode);
    void Flicker(std::uint8_t* frame, int width, int height, int stride);

    std::vector<std::unique_ptr<Control>> m_controls;
    std::mutex m_lock;  // SetControl and Controls; frames read the atomics
    std::atomic<long> m_input{0};
    const long m_inputs;
    std::atomic<double> m_autoGain{1.0};
    std::atomic<double> m_autoTemperature{4600.0};
    std::atomic<bool> m_gone{false};
    const int m_mains;              // the room's mains frequency; 0: no flickering lights
    std::atomic<long> m_frames{0};  // frames processed, the flicker's clock
};

// The grey level of input k's field (k > 0).
constexpr int VirtualInputGrey(long input)
{
    return static_cast<int>((input * 60) % 256);
}
