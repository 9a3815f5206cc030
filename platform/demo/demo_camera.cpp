/*
 * Reads a text script of timed figure poses, light levels, a colour and an optional loop, and
 * renders camera frames from it. ParseDemoScript makes one script per size line, skipping and
 * reporting bad lines, and returns the one sized like the frame. DemoCamera turns a frame number
 * into a time, interpolates the pose, scales it to the frame, draws it over the room, applies the
 * light level and adds noise. The noise state carries between frames, so the same frames rendered
 * in the same order give the same bytes.
 */
#include "demo/demo_camera.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win/regular_file.h"

namespace {

constexpr double kMaxTime = 86400;
constexpr double kMaxCoordinate = 100000;
constexpr double kMaxSide = 4096;
// Scripts over 1 MiB (1048576 bytes) are not read.
constexpr std::size_t kMaxScriptBytes = 1 << 20;

// Space, tab and carriage return separate words, so CRLF files split alike; a NUL byte also
// separates, since strchr matches the string's terminator.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::strchr(" \t\r", line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !std::strchr(" \t\r", line[i])) ++i;
        if (i > start)
            words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

bool Number(const std::string& word, double lo, double hi, double* out)
{
    // from_chars reads the same in every locale (a GTK program runs in the
    // user's, where the decimal point may be a comma).
    double v = 0;
    // The whole word must be consumed and the value finite and within lo..hi inclusive: "12px",
    // "+5" and "nan" are refused.
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v) || v < lo ||
        v > hi)
        return false;
    *out = v;
    return true;
}

double Lerp(double a, double b, double f)
{
    return a + (b - a) * f;
}

}  // namespace

DemoScript ParseDemoScript(std::string_view text, std::vector<std::string>* errors, int width,
                           int height)
{
    // Every script of the file, the one before any size line first.
    std::vector<DemoScript> scripts(1);
    int number = 0;
    // Using <= reads a last line that has no newline; an empty text gives one empty line.
    for (std::size_t pos = 0; pos <= text.size();) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++number;
        const auto bad = [&](const char* why) {
            if (errors)
                errors->push_back("line " + std::to_string(number) + ": " + why);
        };
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        DemoScript& script = scripts.back();
        if (w[0] == "size") {
            double size[2];
            // The floor test refuses fractions such as "size 640.5 480".
            if (w.size() == 3 && Number(w[1], 1, kMaxSide, &size[0]) &&
                Number(w[2], 1, kMaxSide, &size[1]) && size[0] == std::floor(size[0]) &&
                size[1] == std::floor(size[1])) {
                DemoScript next;
                next.width = static_cast<int>(size[0]);
                next.height = static_cast<int>(size[1]);
                scripts.push_back(next);
            } else {
                bad("size needs a width and a height, whole numbers from 1 to 4096");
            }
        } else if (w[0] == "loop") {
            if (w.size() == 1)
                script.loop = true;
            else
                bad("loop takes nothing");
        } else if (w[0] == "colour") {
            double c[3];
            if (w.size() == 4 && Number(w[1], 0, 255, &c[0]) && Number(w[2], 0, 255, &c[1]) &&
                Number(w[3], 0, 255, &c[2]))
                script.colour = cv::Scalar(c[0], c[1], c[2]);
            else
                bad("colour needs three values from 0 to 255");
        } else if (w[0] == "light") {
            // Light times must strictly grow, which LightAt relies on to end on the latest light
            // started.
            DemoScript::Light l;
            if (w.size() != 3 || !Number(w[1], 0, kMaxTime, &l.time) ||
                !Number(w[2], 0.05, 4, &l.level))
                bad("light needs a time from 0 to 86400 and a level from 0.05 to 4");
            else if (!script.lights.empty() && l.time <= script.lights.back().time)
                bad("light times must grow");
            else
                script.lights.push_back(l);
        } else if (w.size() != 8) {
            bad("a keyframe has 8 numbers: time x y height leftArm rightArm leftLeg rightLeg");
        } else {
            // Any other first word starts a keyframe, the time being its first number; strictly
            // growing times keep PoseAt's divisor above zero.
            DemoKeyframe k;
            double* fields[] = {&k.time,    &k.x,        &k.y,       &k.height,
                                &k.leftArm, &k.rightArm, &k.leftLeg, &k.rightLeg};
            const double lo[] = {0, -kMaxCoordinate, -kMaxCoordinate, 0, -360, -360, -360, -360};
            const double hi[] = {
                kMaxTime, kMaxCoordinate, kMaxCoordinate, kMaxCoordinate, 360, 360, 360, 360};
            bool ok = true;
            for (int i = 0; i < 8 && ok; ++i) ok = Number(w[i], lo[i], hi[i], fields[i]);
            if (!ok)
                bad("a number is malformed or out of range (time 0..86400, angles -360..360, "
                    "height >= 0)");
            else if (!script.keys.empty() && k.time <= script.keys.back().time)
                bad("keyframe times must grow");
            else
                script.keys.push_back(k);
        }
    }
    // Lines before the first size line that made nothing make no script.
    const DemoScript& lead = scripts.front();
    // The lead script is dropped only when sections follow and every line before the first size
    // line was bad or blank, leaving it a default DemoScript apart from its size.
    if (scripts.size() > 1 && lead.keys.empty() && !lead.loop &&
        lead.colour == DemoScript{}.colour && lead.lights.empty())
        scripts.erase(scripts.begin());
    // The first script sized like the frame wins: sections 640 480 and 320 240 with a 320x240
    // frame give the second; with no match the first is used.
    for (DemoScript& s : scripts)
        if (s.width == width && s.height == height)
            return std::move(s);
    return std::move(scripts.front());
}

bool LoadDemoScript(const std::string& path, DemoScript* script, int width, int height)
{
    std::string text;
    int error = 0;
    const FileRead read = ReadRegularFile(path, kMaxScriptBytes, &text, &error);
    // Only a failed read returns false; skipped lines are printed but the script is still used.
    if (read != FileRead::Ok) {
        std::fprintf(stderr, "demo camera: %s: %s\n", path.c_str(),
                     DescribeFileRead(read, error, kMaxScriptBytes).c_str());
        return false;
    }
    std::vector<std::string> errors;
    *script = ParseDemoScript(text, &errors, width, height);
    for (const std::string& e : errors)
        std::fprintf(stderr, "%s: %s; skipped\n", path.c_str(), e.c_str());
    return true;
}

DemoScript DefaultDemoScript()
{
    DemoScript s;
    // A single keyframe, so PoseAt gives this pose at every time.
    s.keys.push_back({0, 176, 270, 216, 15, 15, 12, 12});
    return s;
}

bool DemoScript::PoseAt(double t, DemoKeyframe* pose) const
{
    if (keys.empty())
        return false;
    const double last = keys.back().time;
    // Wrapping happens only past the last key: with the last key at 10, t = 25 plays as 5, while t
    // = 10 keeps the last pose.
    if (loop && last > 0 && t > last)
        t = std::fmod(t, last);
    if (t <= keys.front().time) {
        *pose = keys.front();
    } else if (t >= last) {
        *pose = keys.back();
    } else {
        // t lies strictly between the first and last key times here, so the search stops in range.
        // With keys at 0 and 10, t = 2.5 gives f = 0.25, and x from 100 to 200 becomes 125.
        std::size_t i = 1;
        while (keys[i].time < t) ++i;
        const DemoKeyframe& a = keys[i - 1];
        const DemoKeyframe& b = keys[i];
        const double f = (t - a.time) / (b.time - a.time);
        *pose = {t,
                 Lerp(a.x, b.x, f),
                 Lerp(a.y, b.y, f),
                 Lerp(a.height, b.height, f),
                 Lerp(a.leftArm, b.leftArm, f),
                 Lerp(a.rightArm, b.rightArm, f),
                 Lerp(a.leftLeg, b.leftLeg, f),
                 Lerp(a.rightLeg, b.rightLeg, f)};
    }
    // A height below 1 hides the figure at that time.
    return pose->height >= 1;
}

// Forcing the low bit keeps the xorshift state from being zero, a state it could never leave.
DemoCamera::DemoCamera(int width, int height, DemoScript script, std::uint32_t noiseSeed)
    : scene_(width, height), script_(std::move(script)), noise_(noiseSeed | 1)
{
}

bool DemoCamera::FigureAt(std::int64_t n, Figure* figure) const
{
    DemoKeyframe k;
    if (!script_.PoseAt(static_cast<double>(n) / kFps, &k))
        return false;
    // Positions and height scale from the script's size to the frame's, e.g. a 352x288 script at
    // 704x576 doubles them; angles stay as written.
    const double sx = static_cast<double>(Width()) / script_.width;
    const double sy = static_cast<double>(Height()) / script_.height;
    figure->x = static_cast<int>(std::lround(k.x * sx));
    figure->footRow = static_cast<int>(std::lround(k.y * sy));
    figure->height = static_cast<int>(std::lround(k.height * sy));
    figure->armRaise = static_cast<int>(std::lround(k.rightArm));
    figure->colour = script_.colour;
    figure->posed = true;
    figure->leftArm = static_cast<int>(std::lround(k.leftArm));
    figure->leftLeg = static_cast<int>(std::lround(k.leftLeg));
    figure->rightLeg = static_cast<int>(std::lround(k.rightLeg));
    return figure->height >= 1;
}

// Steps, not fades: the level of the latest light whose time is not after t, or 1 before the
// first. The time is not wrapped for a looping script.
double DemoScript::LightAt(double t) const
{
    double level = 1;
    for (const Light& l : lights)
        if (l.time <= t)
            level = l.level;
    return level;
}

void DemoCamera::RenderTopDown(std::int64_t n, std::uint8_t* frame, int stride)
{
    // The Mat wraps the caller's buffer and stride without copying it.
    cv::Mat shown(Height(), Width(), CV_8UC3, frame, static_cast<std::size_t>(stride));
    scene_.Room().copyTo(shown);
    Figure f;
    if (FigureAt(n, &f))
        DrawFigure(shown, f);
    if (const double light = script_.LightAt(double(n) / kFps); light != 1) {
        // Each byte is multiplied by the level and clamped: level 0.5 turns 200 into 100, level 2
        // turns it into 255.
        cv::Mat lut(1, 256, CV_8U);
        for (int v = 0; v < 256; ++v)
            lut.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(v * light);
        cv::LUT(shown, lut, shown);
    }
    // Sensor noise: each byte moves by -2..+2 (a xorshift generator, so that
    // a run is repeatable).
    std::uint32_t x = noise_;
    for (int r = 0; r < Height(); ++r) {
        std::uint8_t* p = frame + static_cast<std::size_t>(r) * stride;
        // Only Width*3 bytes per row change; padding up to stride stays as it was.
        for (int i = 0; i < Width() * 3; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const int v = p[i] + static_cast<int>(x % 5) - 2;
            p[i] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    // Storing the state carries the sequence on to the next frame.
    noise_ = x;
}
