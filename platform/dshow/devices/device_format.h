// The words every video input device shares, camera or virtual: a frame
// size, a frame rate, a format (type, size and rate) and an input of its
// crossbar. Plain values, no device. Never included by the system's own
// code.
#pragma once

#include <string>

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// Frames a second as a fraction (a camera's 30000/1001 is not whole);
// numerator 0: not named, the device gives what it can.
struct FrameRate {
    unsigned numerator = 30, denominator = 1;
    bool operator==(const FrameRate&) const = default;
};

// One format a device offers or delivers: the type of its frames (RGB24
// for BGR bytes, YUY2, MJPG for Motion-JPEG, dvsd for DV, or the
// four-character code of a compressed type nothing here decodes), a size
// and a rate.
struct DeviceFormat {
    std::string type = "RGB24";
    FrameSize size;
    FrameRate rate;
    bool operator==(const DeviceFormat&) const = default;

    // The time of one frame in 100 ns units; 0 when the rate is not named.
    long long FrameTime() const
    {
        return rate.numerator == 0 ? 0 : 10000000LL * rate.denominator / rate.numerator;
    }
    // Whole frames a second, as a format page lists the rate (30 when it is
    // not named).
    int Fps() const
    {
        return rate.numerator == 0 || rate.denominator == 0
                   ? 30
                   : static_cast<int>((rate.numerator + rate.denominator / 2) / rate.denominator);
    }
};

// One input of a device's crossbar, as the crossbar page lists it.
struct DeviceInput {
    std::string name;
    std::string type;  // "Tuner", "Composite", "S-Video", "Camera", "Touch"
    bool operator==(const DeviceInput&) const = default;
};
