// The virtual devices' controls and inputs, and what they do to the frames.
#include "dshow/devices/virtual/virtual_hardware.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "dshow/devices/control_rules.h"

namespace {

// The exposure time that gives the picture as the scene delivers it, and
// the mean brightness automatic exposure aims at.
constexpr long kNeutralExposure = 250;
constexpr double kAutoTarget = 118.0;
// How far one frame moves the automatic gain towards the one it aims at,
// and the gains it stays between.
constexpr double kAutoStep = 0.3;
constexpr double kMinGain = 0.25, kMaxGain = 4.0;

// White balance: the colour temperature the camera assumes the light has.
// At the neutral one the colours are as the scene delivers them; above it
// the camera takes the light for bluer and raises red and lowers blue, by
// (T / neutral) to the power kTemperatureEffect, and the other way round
// below it. While automatic it follows the scene so that its mean red and
// blue come out equal (a grey world), by the same step as the exposure.
constexpr long kNeutralTemperature = 4600;
constexpr long kMinTemperature = 2800, kMaxTemperature = 6500;
constexpr double kTemperatureEffect = 0.6;

double RedGain(double temperature)
{
    return std::pow(temperature / kNeutralTemperature, kTemperatureEffect);
}

long Reached(double value, long minimum, long maximum)
{
    return std::clamp(std::lround(value), minimum, maximum);
}

// The scene's brightness as a webcam's exposure meters it: weighted to the
// middle of the picture, where the person in front of it stands (the middle
// half of each side counts three times, the whole picture once).
double MeteredBrightness(const std::uint8_t* frame, int width, int height, int stride)
{
    std::uint64_t whole = 0, wholeCount = 0, middle = 0, middleCount = 0;
    for (int y = 0; y < height; y += 4) {
        const std::uint8_t* row = frame + std::size_t(y) * stride;
        const bool middleRow = y >= height / 4 && y < height - height / 4;
        for (int x = 0; x < width; x += 4) {
            const unsigned luma = row[3 * x] + 2u * row[3 * x + 1] + row[3 * x + 2];
            whole += luma;
            ++wholeCount;
            if (middleRow && x >= width / 4 && x < width - width / 4) {
                middle += luma;
                ++middleCount;
            }
        }
    }
    if (wholeCount == 0)
        return kAutoTarget;
    const double wholeMean = double(whole) / (4.0 * wholeCount);
    if (middleCount == 0)
        return wholeMean;
    return (wholeMean + 3.0 * double(middle) / (4.0 * middleCount)) / 4.0;
}

// The temperature under which the frame's mean red and blue come out equal.
double GreyWorldTemperature(const std::uint8_t* frame, int width, int height, int stride)
{
    std::uint64_t blue = 0, red = 0;
    for (int y = 0; y < height; y += 4) {
        const std::uint8_t* row = frame + std::size_t(y) * stride;
        for (int x = 0; x < width; x += 4) {
            blue += row[3 * x];
            red += row[3 * x + 2];
        }
    }
    // (T / n)^(2e) = blue / red
    const double ratio = (double(blue) + 1.0) / (double(red) + 1.0);
    return std::clamp(kNeutralTemperature * std::pow(ratio, 1.0 / (2.0 * kTemperatureEffect)),
                      double(kMinTemperature), double(kMaxTemperature));
}

OrvexControlInfo Definition(std::string_view key)
{
    OrvexControlInfo c;
    if (key == "brightness") {
        c = {kControlBrightness, "Brightness", OrvexControl_Integer, -64, 64, 1, 0, 0, {}, false};
    } else if (key == "contrast") {
        c = {kControlContrast, "Contrast", OrvexControl_Integer, 0, 64, 1, 32, 32, {}, false};
    } else if (key == "saturation") {
        c = {kControlSaturation, "Saturation", OrvexControl_Integer, 0, 128, 1, 64, 64, {}, false};
    } else if (key == "exposure-auto") {
        c = {kControlExposureAuto,
             "Auto Exposure",
             OrvexControl_Menu,
             kExposureManual,
             kExposureAperturePriority,
             1,
             kExposureAperturePriority,
             kExposureAperturePriority,
             {{kExposureManual, "Manual Mode"},
              {kExposureAperturePriority, "Aperture Priority Mode"}},
             false};
    } else if (key == "exposure") {
        c = {kControlExposureAbsolute,
             "Exposure Time, Absolute",
             OrvexControl_Integer,
             3,
             2047,
             1,
             kNeutralExposure,
             kNeutralExposure,
             {},
             false};
    } else if (key == "white-balance-auto") {
        c = {kControlWhiteBalanceAuto,
             "White Balance, Automatic",
             OrvexControl_Boolean,
             0,
             1,
             1,
             1,
             1,
             {},
             false};
    } else if (key == "white-balance-temperature") {
        c = {kControlWhiteBalanceTemperature,
             "White Balance Temperature",
             OrvexControl_Integer,
             kMinTemperature,
             kMaxTemperature,
             1,
             kNeutralTemperature,
             kNeutralTemperature,
             {},
             false};
    } else if (key == "backlight-compensation") {
        c = {kControlBacklightCompensation,
             "Backlight Compensation",
             OrvexControl_Boolean,
             0,
             1,
             1,
             0,
             0,
             {},
             false};
    } else if (key == "power-line-frequency") {
        c = {kControlPowerLineFrequency,
             "Power Line Frequency",
             OrvexControl_Menu,
             0,
             2,
             1,
             1,
             1,
             {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}},
             false};
    }
    return c;
}

std::mutex g_registryLock;
std::map<std::string, std::shared_ptr<VirtualHardware>>& Registry()
{
    static auto* registry = new std::map<std::string, std::shared_ptr<VirtualHardware>>;
    return *registry;
}

bool Allowed(const OrvexControlInfo& c, long value)
{
    if (c.type == OrvexControl_Menu)
        return std::any_of(c.menu.begin(), c.menu.end(),
                           [value](const OrvexControlMenuItem& m) { return m.value == value; });
    return value >= c.minimum && value <= c.maximum &&
           (c.step <= 1 || (value - c.minimum) % c.step == 0);
}

}  // namespace

std::shared_ptr<VirtualHardware> VirtualHardware::For(const VirtualDevice& device)
{
    std::lock_guard lock(g_registryLock);
    auto& slot = Registry()[device.name];
    if (slot == nullptr)
        slot = std::make_shared<VirtualHardware>(device);
    return slot;
}

void VirtualHardware::ForgetAll()
{
    std::lock_guard lock(g_registryLock);
    Registry().clear();
}

VirtualHardware::VirtualHardware(const VirtualDevice& device)
    : m_inputs(static_cast<long>(device.crossbarInputs.size())), m_mains(device.mains)
{
    for (const std::string& key : device.controls) {
        auto c = std::make_unique<Control>();
        c->info = Definition(key);
        c->busy = std::find(device.busyControls.begin(), device.busyControls.end(), key) !=
                  device.busyControls.end();
        c->value.store(c->info.defaultValue);
        m_controls.push_back(std::move(c));
    }
}

VirtualHardware::Control* VirtualHardware::Find(long id)
{
    for (auto& c : m_controls)
        if (c->info.id == id)
            return c.get();
    return nullptr;
}

long VirtualHardware::Value(long id, long fallback)
{
    Control* c = Find(id);
    return c ? c->value.load(std::memory_order_relaxed) : fallback;
}

// Lights flicker at twice the mains frequency. A camera set for the mains
// exposes each row for a whole number of flicker periods and sees none of
// it; otherwise each row catches the light at its own phase (the rows are
// read one after the other over a frame time), and the bands so made roll
// through the picture at the beat of the flicker against the frame rate.
void VirtualHardware::Flicker(std::uint8_t* frame, int width, int height, int stride)
{
    const long frameNumber = m_frames.fetch_add(1);
    if (m_mains == 0)
        return;
    const long matching = m_mains == 50 ? 1 : 2;  // the power-line menu's item
    if (Find(kControlPowerLineFrequency) && Value(kControlPowerLineFrequency, 0) == matching)
        return;
    constexpr double kDepth = 0.35, kFrameRate = 30.0, kPi = 3.14159265358979;
    const double flicker = 2.0 * m_mains;
    for (int y = 0; y < height; ++y) {
        const double t = (double(frameNumber) + double(y) / height) / kFrameRate;
        const double gain = 1.0 + kDepth * std::sin(2 * kPi * flicker * t);
        std::uint8_t lut[256];
        for (int v = 0; v < 256; ++v)
            lut[v] = static_cast<std::uint8_t>(std::clamp(std::lround(v * gain), 0L, 255L));
        std::uint8_t* p = frame + std::size_t(y) * stride;
        for (int x = 0; x < 3 * width; ++x) p[x] = lut[p[x]];
    }
}

bool VirtualHardware::Automatic(long mode)
{
    if (mode == kControlExposureAuto)
        return Find(mode) && Value(mode, kExposureManual) != kExposureManual;
    return Find(mode) && Value(mode, 0) != 0;
}

long VirtualHardware::ReachedExposure() const
{
    return Reached(kNeutralExposure * m_autoGain.load(), 3, 2047);
}

long VirtualHardware::ReachedTemperature() const
{
    return Reached(m_autoTemperature.load(), kMinTemperature, kMaxTemperature);
}

std::vector<OrvexControlInfo> VirtualHardware::Controls()
{
    std::lock_guard lock(m_lock);
    const bool autoExposure = Automatic(kControlExposureAuto);
    const bool autoWhite = Automatic(kControlWhiteBalanceAuto);
    std::vector<OrvexControlInfo> list;
    for (auto& c : m_controls) {
        OrvexControlInfo info = c->info;
        info.value = c->value.load();
        // While the camera chooses a value itself, it shows the one it has
        // reached, and the control has no effect of its own.
        if (info.id == kControlExposureAbsolute && autoExposure) {
            info.inactive = true;
            info.value = ReachedExposure();
        } else if (info.id == kControlWhiteBalanceTemperature && autoWhite) {
            info.inactive = true;
            info.value = ReachedTemperature();
        }
        list.push_back(std::move(info));
    }
    return list;
}

HRESULT VirtualHardware::SetControl(long id, long value)
{
    std::lock_guard lock(m_lock);
    Control* c = Find(id);
    if (c == nullptr || !Allowed(c->info, value))
        return E_INVALIDARG;
    if (c->busy)
        return HRESULT_FROM_WIN32(ERROR_BUSY);
    if ((id == kControlExposureAbsolute && Automatic(kControlExposureAuto)) ||
        (id == kControlWhiteBalanceTemperature && Automatic(kControlWhiteBalanceAuto)))
        return E_ACCESSDENIED;
    // A mode switched to manual keeps the value it had reached, and one
    // switched to automatic starts from the manual value, as webcams do.
    const bool exposureMode = id == kControlExposureAuto;
    const bool whiteMode = id == kControlWhiteBalanceAuto;
    const bool wasAutomatic = (exposureMode || whiteMode) && Automatic(id);
    c->value.store(value);
    const bool automatic = (exposureMode || whiteMode) && Automatic(id);
    if (exposureMode && wasAutomatic && !automatic) {
        if (Control* time = Find(kControlExposureAbsolute))
            time->value.store(ReachedExposure());
    } else if (exposureMode && automatic && !wasAutomatic) {
        m_autoGain.store(double(Value(kControlExposureAbsolute, kNeutralExposure)) /
                         kNeutralExposure);
    } else if (whiteMode && wasAutomatic && !automatic) {
        if (Control* temperature = Find(kControlWhiteBalanceTemperature))
            temperature->value.store(ReachedTemperature());
    } else if (whiteMode && automatic && !wasAutomatic) {
        m_autoTemperature.store(
            double(Value(kControlWhiteBalanceTemperature, kNeutralTemperature)));
    }
    return S_OK;
}

void VirtualHardware::Process(std::uint8_t* frame, int width, int height, int stride)
{
    if (width <= 0 || height <= 0)
        return;
    const long input = Input();
    if (input > 0)
        for (int y = 0; y < height; ++y)
            std::fill(frame + std::size_t(y) * stride, frame + std::size_t(y) * stride + 3 * width,
                      static_cast<std::uint8_t>(VirtualInputGrey(input)));
    Flicker(frame, width, height, stride);
    if (!HasControls())
        return;

    // Exposure: a gain on the light the scene gives.
    double gain = 1.0;
    if (Automatic(kControlExposureAuto)) {
        const double mean = MeteredBrightness(frame, width, height, stride);
        const double wanted = std::clamp(kAutoTarget / std::max(mean, 1.0), kMinGain, kMaxGain);
        gain = m_autoGain.load();
        gain += (wanted - gain) * kAutoStep;
        m_autoGain.store(gain);
    } else if (Find(kControlExposureAbsolute)) {
        gain = double(Value(kControlExposureAbsolute, kNeutralExposure)) / kNeutralExposure;
    }
    // White balance: gains on red and blue.
    double temperature = kNeutralTemperature;
    if (Automatic(kControlWhiteBalanceAuto)) {
        const double wanted = GreyWorldTemperature(frame, width, height, stride);
        temperature = m_autoTemperature.load();
        temperature += (wanted - temperature) * kAutoStep;
        m_autoTemperature.store(temperature);
    } else if (Find(kControlWhiteBalanceTemperature)) {
        temperature = double(Value(kControlWhiteBalanceTemperature, kNeutralTemperature));
    }
    const double channelGain[3] = {gain / RedGain(temperature), gain, gain * RedGain(temperature)};
    const long contrast = Value(kControlContrast, 32);
    const long brightness = Value(kControlBrightness, 0);
    const long saturation = Value(kControlSaturation, 64);

    // Per channel: the light's gains, then (after the saturation) the
    // contrast and brightness; without a saturation change in one table.
    std::uint8_t light[3][256], tone[256];
    const auto toned = [&](double v) {
        const double out = (v - 128.0) * contrast / 32.0 + 128.0 + 2.0 * brightness;
        return static_cast<std::uint8_t>(std::clamp(std::lround(out), 0L, 255L));
    };
    for (int v = 0; v < 256; ++v) {
        tone[v] = toned(v);
        for (int k = 0; k < 3; ++k) {
            const double lit = std::clamp(v * channelGain[k], 0.0, 255.0);
            light[k][v] =
                saturation == 64 ? toned(lit) : static_cast<std::uint8_t>(std::lround(lit));
        }
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = frame + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = light[0][p[0]];
            p[1] = light[1][p[1]];
            p[2] = light[2][p[2]];
            if (saturation != 64) {
                const int grey = (p[0] + p[1] + p[2]) / 3;
                for (int k = 0; k < 3; ++k)
                    p[k] = tone[std::clamp<long>(grey + (p[k] - grey) * saturation / 64, 0, 255)];
            }
        }
    }
}
