// The title and the end-of-game backdrop, and the battlefield pieces they
// are built from: ruined skylines, fires, smoke, embers, a tank and wire.

#include "title_pictures.h"

#include "painting.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pictures {

using cv::Mat;
using cv::Point2f;
using cv::Rect;
using cv::Scalar;
using cv::Size;
using cv::Size2f;

namespace {

// ---- battlefield pieces ----------------------------------------------------------

// A row of broken buildings along `base`, their tops jagged where they were hit.
void DrawSkyline(Mat& img, int base, int minH, int maxH, const Scalar& colour, uint64_t seed)
{
    cv::RNG rng(seed);
    std::vector<Point2f> pts{{0.f, float(base)}};
    float x = -rng.uniform(0, 20);
    while (x < img.cols) {
        const float w = rng.uniform(18.f, 60.f);
        const float h = rng.uniform(float(minH), float(maxH));
        pts.emplace_back(x, base - h);
        // A broken roofline: a few notches and a slanted break.
        const int notches = rng.uniform(1, 4);
        for (int i = 1; i <= notches; ++i) {
            const float nx = x + w * i / (notches + 1);
            pts.emplace_back(nx, base - h + rng.uniform(0.f, h * 0.35f));
            pts.emplace_back(nx + rng.uniform(1.f, 4.f), base - h + rng.uniform(0.f, h * 0.15f));
        }
        pts.emplace_back(x + w, base - h * rng.uniform(0.5f, 1.0f));
        x += w;
        if (rng.uniform(0, 3) == 0) {  // a gap down to rubble height
            pts.emplace_back(x, base - rng.uniform(3.f, 10.f));
            x += rng.uniform(6.f, 20.f);
            pts.emplace_back(x, base - rng.uniform(3.f, 10.f));
        }
    }
    pts.emplace_back(float(img.cols), float(base));
    FillPoly(img, pts, colour);
}

// Flames rising from `base`: tongues in red, orange and yellow with a glow.
void DrawFire(Mat& img, Point2f base, float width, float height, uint64_t seed)
{
    cv::RNG rng(seed);
    AddLight(
        img,
        Glow(img.size(), base - Point2f(0, height * 0.4f), Size2f(width * 1.6f, height * 1.3f)),
        Rgb(255, 110, 30), 0.55);
    struct Layer {
        float scale;
        Scalar colour;
    };
    const Layer layers[] = {{1.0f, Rgb(200, 40, 10)},
                            {0.75f, Rgb(250, 120, 20)},
                            {0.48f, Rgb(255, 200, 60)},
                            {0.25f, Rgb(255, 245, 190)}};
    const int tongues = std::max(3, int(width / 9));
    std::vector<float> offs, heights, sways;
    for (int i = 0; i < tongues; ++i) {
        offs.push_back(rng.uniform(-0.5f, 0.5f) * width);
        heights.push_back(rng.uniform(0.45f, 1.0f) * height);
        sways.push_back(rng.uniform(-0.35f, 0.35f) * height);
    }
    for (const Layer& layer : layers) {
        Mat m = MaskOf(img.size(), [&](Mat& mk) {
            for (int i = 0; i < tongues; ++i) {
                const float cx = base.x + offs[i] * layer.scale;
                const float h = heights[i] * layer.scale;
                const float w = width * 0.32f * layer.scale;
                std::vector<Point2f> pts;
                for (int k = 0; k <= 12; ++k) {  // left flank up to the tip
                    const float t = k / 12.f;
                    pts.emplace_back(cx - w * (1 - t) * (1 - t) + sways[i] * layer.scale * t * t,
                                     base.y - h * t);
                }
                for (int k = 11; k >= 0; --k) {  // and down the right flank
                    const float t = k / 12.f;
                    pts.emplace_back(cx + w * (1 - t) + sways[i] * layer.scale * t * t,
                                     base.y - h * t);
                }
                FillPoly(mk, pts, Scalar(255));
            }
        });
        Paint(img, Blurred(m, 1.2), layer.colour);
    }
}

// A column of smoke rising from `base`, drifting sideways by `drift` over
// `height`: overlapping puffs that widen as they climb, broken up by noise.
void DrawPlume(Mat& img, Point2f base, float drift, float height, const Scalar& colour,
               uint64_t seed)
{
    cv::RNG rng(seed);
    Mat puffs = MaskOf(img.size(), [&](Mat& m) {
        for (int i = 0; i < 40; ++i) {
            const float t = i / 39.f;
            const Point2f p(base.x + drift * t * t + rng.uniform(-6.f, 6.f), base.y - height * t);
            Disc(m, p, 8 + 70 * t, Scalar(255));
        }
    });
    Mat w = Weights(Blurred(puffs, 12));
    const Mat n = FractalNoise(img.size(), 40, 4, seed);
    for (int r = 0; r < w.rows; ++r)
        for (int c = 0; c < w.cols; ++c)
            w.at<float>(r, c) *= float(SmoothStep(0.25, 0.7, n.at<float>(r, c)));
    Paint(img, w, colour, 0.95);
}

// Bright flecks drifting in the air; a few larger ones carry a halo.
void DrawEmbers(Mat& img, Rect area, int count, const Mat& avoid, uint64_t seed)
{
    cv::RNG rng(seed);
    Mat core(img.size(), CV_8U, Scalar(0)), halo(img.size(), CV_8U, Scalar(0));
    for (int i = 0; i < count; ++i) {
        const Point2f p(rng.uniform(float(area.x), float(area.br().x)),
                        rng.uniform(float(area.y), float(area.br().y)));
        if (!avoid.empty() && avoid.at<uchar>(cvRound(std::min(p.y, img.rows - 1.f)),
                                              cvRound(std::min(p.x, img.cols - 1.f))) != 0)
            continue;
        const float r = rng.uniform(0.5f, 1.4f);
        Disc(core, p, r, Scalar(rng.uniform(150, 256)));
        if (r > 1.1f)
            Disc(halo, p, r * 4, Scalar(120));
    }
    AddLight(img, Blurred(halo, 3), Rgb(255, 120, 30), 0.6);
    AddLight(img, core, Rgb(255, 190, 90), 1.0);
}

// A battle tank in silhouette, facing left, its tracks resting on `ground`;
// the fires behind it catch the upper edges.
void DrawTank(Mat& img, float left, float ground, float s, const Scalar& body, const Scalar& rim)
{
    auto P = [&](float x, float y) { return Point2f(left + x * s, ground - y * s); };
    Mat m = MaskOf(img.size(), [&](Mat& mk) {
        // Tracks: a long rounded run with the road wheels inside.
        FillPoly(mk, {P(6, 0), P(0, 10), P(6, 20), P(170, 20), P(178, 10), P(172, 0)}, Scalar(255));
        // Hull with a sloped glacis at the front.
        FillPoly(mk, {P(-6, 19), P(10, 34), P(168, 34), P(184, 22), P(182, 19)}, Scalar(255));
        // Turret, long barrel with a muzzle brake, hatch and a bent aerial.
        FillPoly(mk, {P(52, 33), P(60, 52), P(118, 56), P(140, 46), P(138, 33)}, Scalar(255));
        Line(mk, P(58, 46), P(-60, 58), Scalar(255), std::max(2, cvRound(5 * s)));
        FillPoly(mk, {P(-66, 55), P(-66, 63), P(-54, 62), P(-54, 55)}, Scalar(255));
        FillPoly(mk, {P(96, 55), P(98, 62), P(112, 62), P(114, 55)}, Scalar(255));
        Line(mk, P(128, 50), P(136, 98), Scalar(255), 1);
        Line(mk, P(136, 98), P(146, 104), Scalar(255), 1);
    });
    Paint(img, m, body);
    // Rim light along the upper outline only.
    Mat top;
    cv::subtract(m, Shifted(m, 0, 2), top);
    Paint(img, top, rim, 0.8);
    // Road wheels, barely lighter than the hull.
    for (int i = 0; i < 7; ++i) Disc(img, P(22 + i * 22.5f, 10), 7.5f * s, Mix(body, rim, 0.18), 1);
}

// Barbed wire on crossed posts: sagging strands with barbs, posts in front.
void DrawBarbedWire(Mat& img, const std::vector<float>& postsX, float ground, float postH,
                    const Scalar& colour, const Scalar& rim, uint64_t seed)
{
    cv::RNG rng(seed);
    Mat m(img.size(), CV_8U, Scalar(0));
    for (float x : postsX) {
        // Crossed timbers lashed together, like a trestle.
        Line(m, {x - postH * 0.25f, ground}, {x + postH * 0.12f, ground - postH}, Scalar(255), 4);
        Line(m, {x + postH * 0.25f, ground}, {x - postH * 0.12f, ground - postH}, Scalar(255), 4);
    }
    const float strands[] = {0.9f, 0.62f, 0.34f};
    for (size_t i = 0; i + 1 < postsX.size(); ++i) {
        const float x0 = postsX[i], x1 = postsX[i + 1];
        for (float k : strands) {
            const float y0 = ground - postH * k, sag = (x1 - x0) * 0.06f;
            std::vector<Point2f> wire;
            for (int j = 0; j <= 40; ++j) {
                const float t = j / 40.f;
                wire.emplace_back(x0 + (x1 - x0) * t, y0 + sag * 4 * t * (1 - t));
            }
            PolyLine(m, wire, false, Scalar(255), 1);
            for (float t = 0.05f; t < 0.97f; t += rng.uniform(0.06f, 0.1f)) {  // barbs
                const Point2f p(x0 + (x1 - x0) * t, y0 + sag * 4 * t * (1 - t));
                Line(m, p + Point2f(-3, -3), p + Point2f(3, 3), Scalar(255), 1);
                Line(m, p + Point2f(-3, 3), p + Point2f(3, -3), Scalar(255), 1);
            }
        }
    }
    Paint(img, m, colour);
    Mat top;
    cv::subtract(m, Shifted(m, 0, 1), top);
    Paint(img, top, rim, 0.45);
}

}  // namespace

// ---- the title -------------------------------------------------------------------

Mat DrawTitle()
{
    const Size size(640, 480);
    const int horizon = 342;
    Mat img = VerticalRamp(size, {{0.0, Rgb(12, 10, 14)},
                                  {0.30, Rgb(34, 22, 22)},
                                  {0.56, Rgb(120, 48, 22)},
                                  {0.70, Rgb(220, 110, 40)},
                                  {0.73, Rgb(120, 50, 22)},
                                  {1.0, Rgb(40, 20, 14)}});

    // Smoke rolling over the sky, heaviest at the top, lit orange from below.
    const Mat smoke = FractalNoise(size, 120, 5, 101);
    Mat dark(size, CV_32F), lit(size, CV_32F);
    for (int r = 0; r < size.height; ++r)
        for (int c = 0; c < size.width; ++c) {
            const double n = smoke.at<float>(r, c);
            const double h = r / double(horizon);
            dark.at<float>(r, c) = float(SmoothStep(0.3, 0.75, n) * (0.95 - 0.5 * h) * (h < 1.05));
            lit.at<float>(r, c) = float(SmoothStep(0.45, 0.9, n) * SmoothStep(0.35, 0.95, h) *
                                        (1.0 - SmoothStep(0.97, 1.02, h)));
        }
    Paint(img, dark, Rgb(26, 22, 24), 0.9);
    AddLight(img, lit, Rgb(150, 60, 20), 0.55);

    // Fires burning beyond the town, then the town itself against them.
    AddLight(img, Glow(size, {110, float(horizon)}, {200, 90}), Rgb(255, 100, 30), 0.35);
    AddLight(img, Glow(size, {470, float(horizon)}, {220, 80}), Rgb(255, 90, 20), 0.3);
    DrawPlume(img, {400, float(horizon - 10)}, -190, 340, Rgb(46, 36, 34), 114);
    DrawPlume(img, {585, float(horizon - 20)}, -40, 300, Rgb(40, 32, 31), 115);
    DrawSkyline(img, horizon + 4, 12, 55, Rgb(58, 30, 24), 102);
    DrawFire(img, {400, float(horizon - 12)}, 42, 48, 103);
    DrawFire(img, {250, float(horizon - 6)}, 26, 30, 104);
    DrawFire(img, {585, float(horizon - 20)}, 30, 36, 105);

    // Dark ground with a few lighter patches of churned earth.
    const Scalar silhouette = Rgb(18, 13, 13);
    Mat ground = MaskOf(size, [&](Mat& m) {
        std::vector<Point2f> pts{{0, float(size.height)}};
        for (int x = 0; x <= size.width; x += 16)
            pts.emplace_back(float(x),
                             horizon + 6 + 5 * std::sin(x * 0.021) + 4 * std::sin(x * 0.07 + 1));
        pts.emplace_back(float(size.width), float(size.height));
        FillPoly(m, pts, Scalar(255));
    });
    Paint(img, ground, Rgb(30, 20, 17));
    Mat patches = FractalNoise(size, 40, 3, 106);
    patches = patches.mul(Weights(ground));
    Paint(img, patches, Rgb(60, 36, 26), 0.5);
    AddLight(img, Glow(size, {400, float(horizon + 10)}, {160, 30}), Rgb(180, 70, 20), 0.3);

    // Barbed wire strung across the middle distance, against the glow.
    DrawBarbedWire(img, {-30, 50, 130, 215, 300, 385, 470, 555, 640}, 384, 44, Rgb(22, 16, 15),
                   Rgb(170, 80, 30), 108);

    // A gutted block on the left: most windows dark and empty, a few with
    // fire inside, flames on the broken top.
    Mat block = MaskOf(size, [&](Mat& m) {
        FillPoly(m,
                 {{0, 480},
                  {0, 180},
                  {22, 186},
                  {30, 172},
                  {52, 182},
                  {60, 205},
                  {78, 200},
                  {92, 232},
                  {104, 226},
                  {118, 262},
                  {128, 258},
                  {150, 300},
                  {160, 480}},
                 Scalar(255));
    });
    Paint(img, block, silhouette);
    cv::RNG rng(107);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col) {
            const Rect win(10 + col * 28, 205 + row * 40, 12, 20);
            if (cv::countNonZero(block(win)) < win.area())
                continue;  // broken away
            const double heat = rng.uniform(0.0, 1.0);
            if (heat < 0.15)
                continue;  // bricked up or blown shut
            const bool burning = heat > 0.78;
            const Scalar c = burning
                                 ? Mix(Rgb(190, 70, 20), Rgb(255, 180, 70), (heat - 0.78) / 0.22)
                                 : Mix(Rgb(40, 24, 20), Rgb(80, 36, 22), heat);
            cv::rectangle(img, win, c, cv::FILLED);
            if (burning)
                AddLight(img, Glow(size, Point2f(win.x + 6.f, win.y + 10.f), {16, 18}),
                         Rgb(255, 100, 30), 0.4);
        }
    for (auto [a, b] : std::vector<std::pair<Point2f, Point2f>>{// bent girders
                                                                {{30, 175}, {38, 150}},
                                                                {{58, 200}, {75, 178}},
                                                                {{104, 228}, {120, 212}}})
        Line(img, a, b, silhouette, 2);
    DrawFire(img, {66, 206}, 22, 30, 112);

    // A broken wall with an arch on the right, burning behind.
    DrawFire(img, {598, 352}, 30, 34, 113);
    Mat wall = MaskOf(size, [&](Mat& m) {
        FillPoly(m,
                 {{540, 480},
                  {548, 262},
                  {570, 250},
                  {584, 268},
                  {600, 240},
                  {620, 256},
                  {640, 236},
                  {640, 480}},
                 Scalar(255));
    });
    Oval(wall, {596, 330}, {22, 30}, 0, Scalar(0), cv::FILLED, 180, 360);
    cv::rectangle(wall, Rect(574, 330, 44, 40), Scalar(0), cv::FILLED);
    Paint(img, wall, silhouette);

    DrawTank(img, 250, 404, 1.0f, silhouette, Rgb(190, 80, 30));

    // Anti-tank obstacles in the foreground, their upper edges lit.
    Mat obstacles = MaskOf(size, [&](Mat& m) {
        for (Point2f p : {Point2f(196, 462), Point2f(470, 452)}) {
            Line(m, p + Point2f(-20, 0), p + Point2f(14, -34), Scalar(255), 6);
            Line(m, p + Point2f(20, 0), p + Point2f(-14, -34), Scalar(255), 6);
            Line(m, p + Point2f(-26, -12), p + Point2f(26, -16), Scalar(255), 6);
        }
    });
    Paint(img, obstacles, silhouette);
    Mat edges;
    cv::subtract(obstacles, Shifted(obstacles, 0, 2), edges);
    Paint(img, edges, Rgb(200, 90, 35), 0.8);

    // The name, large, in hot metal; the line under it says what to do.
    const std::string name = "KRAGMOOR";
    const TextStyle nameStyle{cv::FONT_HERSHEY_TRIPLEX,
                              ScaleForWidth(name, cv::FONT_HERSHEY_TRIPLEX, 9, 560), 9};
    Mat nameMask = TextMask(size, name, nameStyle, size.width / 2, 150);
    Mat avoid = Dilated(nameMask, 12);
    DrawEmbers(img, Rect(0, 20, size.width, horizon), 160, avoid, 109);

    Lettering hot;
    hot.fill = {{0.0, Rgb(255, 246, 170)}, {0.45, Rgb(255, 170, 40)}, {1.0, Rgb(170, 40, 10)}};
    hot.rim = Rgb(28, 10, 6);
    hot.glow = Rgb(255, 90, 20);
    hot.highlight = Rgb(255, 255, 230);
    hot.lowlight = Rgb(90, 20, 5);
    hot.rimWidth = 4;
    hot.wear = 0.25;
    DrawLettering(img, nameMask, hot, 110);

    const std::string line = "move to play";
    const TextStyle lineStyle{cv::FONT_HERSHEY_DUPLEX, 1.15, 2};
    Mat lineMask = TextMask(size, line, lineStyle, size.width / 2, 212);
    Paint(img, Blurred(Dilated(lineMask, 4), 2), Rgb(10, 6, 6), 0.85);
    Paint(img, lineMask, Rgb(240, 225, 195));

    Vignette(img, 0.55);
    Grain(img, 4.0, 111);
    return img;
}

// ---- the end-of-game backdrop ----------------------------------------------------
// The quiet band where the tally goes is described in title_pictures.h.

Mat DrawGameOver()
{
    const Size size = kGameOverSize;
    Mat img = VerticalRamp(size, {{0.0, Rgb(26, 20, 20)},
                                  {0.12, Rgb(20, 17, 17)},
                                  {0.58, Rgb(16, 14, 14)},
                                  {0.76, Rgb(46, 24, 16)},
                                  {0.80, Rgb(70, 32, 18)},
                                  {1.0, Rgb(22, 16, 14)}});

    // How much may happen at each row: nothing in the tally band, smoke and
    // ash above and below it.
    auto busy = [&](int r) {
        return 1.0 - SmoothStep(kTallyTop - 16, kTallyTop + 4, r) *
                         (1.0 - SmoothStep(kTallyBottom, kTallyBottom + 60, r));
    };
    const Mat smoke = FractalNoise(size, 112, 5, 201);
    Mat heavy(size, CV_32F), faint(size, CV_32F);
    for (int r = 0; r < size.height; ++r)
        for (int c = 0; c < size.width; ++c) {
            const double n = smoke.at<float>(r, c);
            heavy.at<float>(r, c) = float(SmoothStep(0.35, 0.8, n) * busy(r));
            faint.at<float>(r, c) = float(n * (1.0 - busy(r)));
        }
    Paint(img, heavy, Rgb(58, 50, 48), 0.55);
    Paint(img, faint, Rgb(30, 26, 25), 0.5);  // a whisper of smoke, so the band is not flat

    // A burnt town under a dull red sky, ash heaped in front, below the band.
    const int horizon = kTallyBottom + 70;
    AddLight(img, Glow(size, {225, float(horizon)}, {315, 68}), Rgb(200, 70, 20), 0.35);
    AddLight(img, Glow(size, {615, float(horizon)}, {225, 52}), Rgb(200, 60, 20), 0.3);
    DrawSkyline(img, horizon + 5, 15, 60, Rgb(30, 20, 18), 202);
    Mat ground = MaskOf(size, [&](Mat& m) {
        std::vector<Point2f> pts{{0, float(size.height)}};
        for (int x = 0; x <= size.width; x += 16)
            pts.emplace_back(float(x),
                             horizon + 16 + 7 * std::sin(x * 0.017) + 4 * std::sin(x * 0.067));
        pts.emplace_back(float(size.width), float(size.height));
        FillPoly(m, pts, Scalar(255));
    });
    Paint(img, ground, Rgb(34, 30, 29));
    Mat ash = FractalNoise(size, 22, 4, 203);
    ash = ash.mul(Weights(ground));
    Paint(img, ash, Rgb(92, 86, 82), 0.45);

    // Charred trees: trunks with a few bare, forking branches.
    cv::RNG rng(204);
    std::function<void(Mat&, Point2f, double, float, int)> branch =
        [&](Mat& m, Point2f from, double angle, float len, int depth) {
            const Point2f to(from.x + len * float(std::cos(angle)),
                             from.y - len * float(std::sin(angle)));
            Line(m, from, to, Scalar(255), std::max(1, depth * 2));
            if (depth == 0)
                return;
            branch(m, to, angle + rng.uniform(0.25, 0.6), len * 0.68f, depth - 1);
            branch(m, to, angle - rng.uniform(0.25, 0.6), len * 0.62f, depth - 1);
        };
    Mat trees = MaskOf(size, [&](Mat& m) {
        branch(m, {90, float(horizon + 50)}, kPi / 2, 42, 4);
        branch(m, {680, float(horizon + 42)}, kPi / 2 + 0.1, 36, 4);
        branch(m, {480, float(horizon + 30)}, kPi / 2 - 0.05, 22, 3);
    });
    Paint(img, trees, Rgb(14, 11, 11));

    // Smouldering embers in the ash and ash flakes falling outside the band.
    Mat quiet(size, CV_8U, Scalar(0));
    quiet.rowRange(kTallyTop - 20, kTallyBottom + 40).setTo(255);
    DrawEmbers(img, Rect(0, horizon + 16, size.width, size.height - horizon - 16), 60, Mat(), 205);
    Mat flakes(size, CV_8U, Scalar(0));
    for (int i = 0; i < 240; ++i) {
        const Point2f p(rng.uniform(0.f, float(size.width)), rng.uniform(0.f, float(size.height)));
        if (quiet.at<uchar>(int(p.y), int(p.x)))
            continue;
        Oval(flakes, p, {rng.uniform(0.6f, 1.8f), rng.uniform(0.4f, 1.0f)}, rng.uniform(0, 180),
             Scalar(rng.uniform(90, 200)));
    }
    Paint(img, flakes, Rgb(170, 165, 160));

    // The heading, in charred letters still glowing at their feet.
    const std::string title = "GAME OVER";
    const TextStyle style{cv::FONT_HERSHEY_TRIPLEX, 1.8, 5};
    Mat titleMask = TextMask(size, title, style, size.width / 2, 64);
    Lettering charred;
    charred.fill = {{0.0, Rgb(235, 205, 180)}, {0.45, Rgb(215, 80, 35)}, {1.0, Rgb(255, 160, 40)}};
    charred.rim = Rgb(10, 6, 6);
    charred.glow = Rgb(220, 60, 20);
    charred.highlight = Rgb(230, 210, 200);
    charred.lowlight = Rgb(60, 12, 6);
    charred.rimWidth = 3;
    charred.glowStrength = 0.5;
    charred.wear = 0.35;
    DrawLettering(img, titleMask, charred, 206);

    // A thin smouldering rule between the heading and the tally.
    Mat rule = MaskOf(size, [&](Mat& m) { Line(m, {142, 78}, {626, 78}, Scalar(255), 1); });
    Mat fade(size, CV_32F);
    for (int c = 0; c < size.width; ++c)
        fade.col(c).setTo(float(std::sin(kPi * Clamp01((c - 142) / 484.0))));
    AddLight(img, Weights(rule).mul(fade), Rgb(200, 80, 30), 0.8);

    Vignette(img, 0.5);
    // Grain only outside the band: inside it would speckle the small text.
    Mat grainy = img.clone();
    Grain(grainy, 3.0, 207);
    Mat mask(size, CV_32F);
    for (int r = 0; r < size.height; ++r) mask.row(r).setTo(float(busy(r)));
    PaintPicture(img, mask, grainy);
    return img;
}

}  // namespace pictures
