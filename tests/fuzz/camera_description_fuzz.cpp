// libFuzzer target: a camera's description as v4l2-ctl printed it. Whatever
// the text, what is read is what a replayed node may answer: lists within
// their bounds, each control id once with its range the right way up and its
// menu entries inside it, capture formats of sizes in bounds and intervals
// that are fractions, inputs each listed once; a text refused leaves nothing
// behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dshow/devices/replay/camera_description.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool Side(std::uint32_t side)
{
    return side >= 1 && side <= replay::kMaxDescribedSide;
}

bool Fraction(const v4l2_fract& f)
{
    return f.numerator > 0 && f.denominator > 0;
}

void CheckControls(const replay::CameraDescription& d)
{
    Check(d.controls.size() <= 1024);
    std::set<std::uint32_t> ids;
    for (const replay::Control& c : d.controls) {
        Check(ids.insert(c.query.id).second && c.query.id != 0);
        Check(c.query.name[sizeof c.query.name - 1] == '\0');
        Check(c.query.minimum <= c.query.maximum);
        const bool menu =
            c.query.type == V4L2_CTRL_TYPE_MENU || c.query.type == V4L2_CTRL_TYPE_INTEGER_MENU;
        Check(menu ? !c.menu.empty() && c.menu.size() <= 256 : c.menu.empty());
        for (const v4l2_querymenu& m : c.menu)
            Check(m.id == c.query.id && m.index >= c.query.minimum && m.index <= c.query.maximum);
    }
}

void CheckFormats(const replay::CameraDescription& d)
{
    Check(d.formats.size() <= 64);
    for (const replay::PixelFormat& f : d.formats) {
        Check(f.description.type == V4L2_BUF_TYPE_VIDEO_CAPTURE && f.description.pixelformat != 0);
        Check(f.sizes.size() <= 256);
        for (const replay::FrameSizeEntry& s : f.sizes) {
            if (s.size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                Check(Side(s.size.discrete.width) && Side(s.size.discrete.height));
            } else {
                const v4l2_frmsize_stepwise& w = s.size.stepwise;
                Check(Side(w.min_width) && Side(w.max_width) && Side(w.min_height) &&
                      Side(w.max_height) && w.min_width <= w.max_width &&
                      w.min_height <= w.max_height && w.step_width > 0 && w.step_height > 0);
            }
            Check(s.intervals.size() <= 256);
            for (const v4l2_frmivalenum& i : s.intervals)
                Check(i.type == V4L2_FRMIVAL_TYPE_DISCRETE
                          ? Fraction(i.discrete)
                          : Fraction(i.stepwise.min) && Fraction(i.stepwise.max) &&
                                Fraction(i.stepwise.step));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    replay::CameraDescription d;
    std::vector<std::string> notes;
    std::string error;
    if (!replay::ParseCameraDescription(text, "fuzz", &d, &notes, &error)) {
        Check(!error.empty() && notes.empty() && d.controls.empty() && d.formats.empty() &&
              d.inputs.empty() && d.driver.empty());
        return 0;
    }
    Check(d.hasDriver || d.hasControls || d.hasFormats || d.hasInputs);
    Check(notes.size() <= 101);
    CheckControls(d);
    CheckFormats(d);
    Check(d.inputs.size() <= 64);
    std::set<std::uint32_t> inputs;
    for (const v4l2_input& in : d.inputs) Check(inputs.insert(in.index).second);
    return 0;
}
