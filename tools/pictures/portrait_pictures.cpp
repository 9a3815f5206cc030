// The caricature portraits: one drawing routine for every face, and the
// four figures as sets of features it is given.

#include "portrait_pictures.h"

#include "painting.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pictures {

using cv::Mat;
using cv::Point2f;
using cv::Rect;
using cv::Scalar;
using cv::Size;

namespace {

// The three style switches are read only by the drawing routine below: Hair picks one of four
// branches in DrawHair, Moustache decides what is laid over the mouth, and Mouth picks how the
// lips are drawn.
enum class Hair { kBaldFringe, kSlicked, kCurly, kFlatTop };
enum class Moustache { kNone, kPencil, kWalrus };
enum class Mouth { kSmug, kSmirk, kGrin, kHidden };

// One face as plain numbers and switches, in pixels on the fixed 320 by 240 canvas. The figure
// builders start from a value-initialised struct, so any field they leave unset is zero, black or
// false; for instance only Darrow sets glasses, so the others draw none.
struct Caricature {
    Scalar backdrop, rays;
    Scalar skin, hair, iris, jacket, shirt, tie;
    float headW, headH;           // half-width and half-height of the head
    float chin;                   // lower outline exponent: under 2 is pointed, over 2 square
    float jowls;                  // extra width of the lower face
    float eyeGap, eyeSize, lids;  // lids: share of the eye the upper lid hides
    float browWeight, browTilt;   // tilt > 0 lifts the outer ends
    float noseW, noseLen;
    float mouthW;
    float earSize;
    Hair hairStyle;
    Moustache moustache;
    Mouth mouth;
    bool glasses, freckles, stubble, bowTie;
    uint64_t seed;
};

// Outline of the head: an oval above the eyes, a superellipse below them.
std::vector<Point2f> HeadOutline(Point2f c, const Caricature& f)
{
    // 120 points taken once around the head at even angles; y grows downward, so points with a
    // positive sine lie below the centre row.
    std::vector<Point2f> pts;
    for (int i = 0; i < 120; ++i) {
        const double t = 2 * kPi * i / 120;
        const double ct = std::cos(t), st = std::sin(t);
        // Only the lower half uses the chin exponent; the upper half keeps exponent 2, a plain
        // ellipse, so the two halves meet at the centre row.
        const double n = st > 0 ? f.chin : 2.0;
        // A superellipse point: raising |cos| and |sin| to 2/n pushes points outward when n is
        // over 2 (squarer) and inward when under 2 (more pointed). With Ostrand's 2.9 the power is
        // about 0.69.
        double x = f.headW * (ct < 0 ? -1 : 1) * std::pow(std::abs(ct), 2.0 / n);
        const double y = f.headH * (st < 0 ? -1 : 1) * std::pow(std::abs(st), 2.0 / n);
        // Jowls widen the lower face by a bump that is 1 at the centre row, peaks where st*1.15 is
        // 0.5 (st about 0.43) and returns to 1 from st of about 0.87 on, so the chin keeps its
        // width. Darrow's 0.12 gives 12% more width at the peak; Umlev's negative value narrows
        // instead.
        if (st > 0)
            x *= 1.0 + f.jowls * std::sin(kPi * std::min(1.0, st * 1.15));
        pts.emplace_back(c.x + float(x), c.y + float(y));
    }
    return pts;
}

void DrawEye(Mat& img, Point2f c, const Caricature& f, const Scalar& lidColour, float lookX)
{
    // The white is 1.35 times wider than tall; the iris and pupil sit 0.5 px low and lookX to the
    // right, and the catchlight sits up and left of them.
    const float w = f.eyeSize * 1.35f, h = f.eyeSize;
    Oval(img, c, {w, h}, 0, Rgb(250, 248, 240));
    Disc(img, c + Point2f(lookX, 0.5f), h * 0.78f, f.iris);
    Disc(img, c + Point2f(lookX, 0.5f), h * 0.38f, Rgb(20, 16, 16));
    Disc(img, c + Point2f(lookX - h * 0.3f, -h * 0.3f), h * 0.2f, Rgb(255, 255, 255));
    // With lids at 0, as for CrovanDelk, the eye stays fully open and no crease is drawn.
    if (f.lids > 0) {  // the upper lid drawn down over the eye
        // The eye mask is one pixel larger than the white so the lid also covers the white's
        // anti-aliased edge.
        Mat eye = MaskOf(img.size(), [&](Mat& m) { Oval(m, c, {w + 1, h + 1}, 0, Scalar(255)); });
        Mat lid = MaskOf(img.size(), [&](Mat& m) {
            // The band starts above the eye and reaches down lids of its height. For Darrow, with
            // eyeSize 7 and lids 0.45, it is int(8.3) = 8 rows tall.
            cv::rectangle(
                m,
                Rect(int(c.x - w - 2), int(c.y - h - 2), int(2 * w + 4), int(2 * h * f.lids + 2)),
                Scalar(255), cv::FILLED);
        });
        Mat both;
        // The per-pixel minimum of two 8-bit masks is their intersection, so the lid keeps the
        // shape of the eye.
        cv::min(eye, lid, both);
        Paint(img, both, lidColour);
        // The crease sits where the lid ends, c.y - h + 2h*lids; for Darrow that is 0.7 px above
        // the eye centre.
        Line(img, {c.x - w, c.y - h + 2 * h * f.lids}, {c.x + w, c.y - h + 2 * h * f.lids},
             Mix(lidColour, Rgb(0, 0, 0), 0.5), 2);
    }
    // The outline is drawn after the lid so the lid never paints over it.
    Oval(img, c, {w, h}, 0, Rgb(40, 25, 20), 2);
}

void DrawHair(Mat& img, Point2f c, const Caricature& f)
{
    const Size size = img.size();
    // The shade and highlight are derived from the hair colour, so every style stays in one hue.
    const Scalar shadow = Mix(f.hair, Rgb(0, 0, 0), 0.4),
                 light = Mix(f.hair, Rgb(255, 255, 255), 0.35);
    switch (f.hairStyle) {
        case Hair::kBaldFringe: {
            // A shiny dome with tufts of grey over the ears.
            Oval(img, c + Point2f(-f.headW * 0.3f, -f.headH * 0.72f),
                 {f.headW * 0.28f, f.headH * 0.1f}, -20, Mix(f.skin, Rgb(255, 255, 255), 0.55));
            // side flips the offsets and the oval's rotation, so one block draws the left and
            // right tufts as mirror images.
            for (int side : {-1, 1}) {
                Mat tuft = MaskOf(size, [&](Mat& m) {
                    Oval(m, c + Point2f(side * f.headW * 0.97f, -f.headH * 0.12f),
                         {f.headW * 0.22f, f.headH * 0.32f}, side * 15, Scalar(255));
                    for (int k = 0; k < 5; ++k) {
                        const Point2f root =
                            c + Point2f(side * f.headW * 1.02f, -f.headH * (0.35f - k * 0.12f));
                        Line(m, root, root + Point2f(side * (14.f + 3 * k), -6.f + 3 * k),
                             Scalar(255), 5);
                    }
                });
                // Each tuft is gathered into one mask before painting, so overlapping strokes do
                // not darken where they cross.
                Paint(img, tuft, f.hair);
                for (int k = 0; k < 4; ++k) {
                    const Point2f root =
                        c + Point2f(side * f.headW * 1.0f, -f.headH * (0.3f - k * 0.1f));
                    Line(img, root, root + Point2f(side * 10.f, -2.f + 2 * k), shadow, 1);
                }
            }
            break;
        }
        case Hair::kSlicked: {
            // Combed flat and straight back: a sharp widow's peak, receding
            // temples, long sideburns.
            Mat hair(size, CV_8U, Scalar(0));
            // The hair is limited to an ellipse a little larger than the head and 3 px higher, so
            // it sits just outside the outline.
            const float a = f.headW * 1.04f, b = f.headH * 1.05f;
            for (int r = 0; r < size.height; ++r)
                for (int col = 0; col < size.width; ++col) {
                    // Plain per-pixel test with no anti-aliasing; the blur after the loop softens
                    // the stepped edge.
                    const float dx = (col - c.x) / a, dy = (r - (c.y - 3)) / b;
                    if (dx * dx + dy * dy > 1)
                        continue;
                    // ax is the distance from the middle in head half-widths.
                    const float ax = std::abs(col - c.x) / f.headW;
                    // The hairline is a height in head half-heights above the centre, negative
                    // being up. It runs from -0.4 in the middle to -0.66 at ax 0.45 (the widow's
                    // peak), stays at -0.66 out to 0.8, then drops to 0.05 for the sideburns.
                    float hairline = -0.66f;
                    if (ax < 0.45f)
                        hairline = -0.4f - 0.26f * std::min(1.f, ax / 0.45f);
                    if (ax > 0.8f)
                        hairline = 0.05f;  // sideburns
                    if (r < c.y + hairline * f.headH)
                        hair.at<uchar>(r, col) = 255;
                }
            hair = Blurred(hair, 0.8);
            Paint(img, hair, f.hair);
            Mat comb = MaskOf(size, [&](Mat& m) {  // comb lines sweeping back from the hairline
                for (int k = -4; k <= 4; ++k)
                    PolyLine(m,
                             {c + Point2f(k * f.headW * 0.14f, -f.headH * 0.5f),
                              c + Point2f(k * f.headW * 0.2f, -f.headH * 0.8f),
                              c + Point2f(k * f.headW * 0.3f, -f.headH * 1.1f)},
                             false, Scalar(255), 1);
            });
            // Saturating 8-bit subtraction takes the outside-of-hair mask grown by 3 px from the
            // hair, and the minimum then keeps the comb lines only there, so they stop about 3 px
            // short of the hair's edge.
            cv::min(comb, Dilated(hair, 0) - Dilated(255 - hair, 3), comb);
            Paint(img, comb, light, 0.7);
            break;
        }
        case Hair::kCurly: {
            // A mop of curls: rings of discs along the crown.
            cv::RNG rng(f.seed);
            for (int ring = 0; ring < 3; ++ring)
                for (int i = 0; i <= 11; ++i) {
                    // Angles span 1.02π to 1.98π, which with y growing downward is the arc over
                    // the crown.
                    const double t = kPi * (1.02 + 0.96 * i / 11.0);
                    // Each ring is scaled in by 0.16 (1, 0.84, 0.68) so the three rows of curls
                    // nest inside one another.
                    const float rr = 1.0f - ring * 0.16f;
                    const Point2f p = c + Point2f(f.headW * 1.05f * rr * float(std::cos(t)),
                                                  f.headH * 0.95f * rr * float(std::sin(t)) - 6);
                    const float rad = rng.uniform(13.f, 18.f);
                    // Later discs overlap earlier ones; each gets a shade ring and a highlight arc
                    // from 180 to 300 degrees on its upper left.
                    Disc(img, p, rad, f.hair);
                    Disc(img, p, rad, shadow, 2);
                    Oval(img, p + Point2f(-2, -2), {rad * 0.5f, rad * 0.4f}, 0, light, 2, 180, 300);
                }
            break;
        }
        case Hair::kFlatTop: {
            // A tall brush cut, squared off on top with rounded corners, meeting
            // short sideburns.
            const float left = c.x - f.headW * 0.96f, right = c.x + f.headW * 0.96f;
            // corner is a pixel radius, the same whatever the head size.
            const float top = c.y - f.headH * 1.18f, front = c.y - f.headH * 0.5f, corner = 16;
            // The polygon cuts the top corners off, and the two discs round them; its front edge
            // dips 4 px at the middle.
            Mat hair = MaskOf(size, [&](Mat& m) {
                FillPoly(m,
                         {{left, top + corner},
                          {left + corner, top},
                          {right - corner, top},
                          {right, top + corner},
                          {right, front},
                          {c.x, front + 4},
                          {left, front}},
                         Scalar(255));
                Disc(m, {left + corner, top + corner}, corner, Scalar(255));
                Disc(m, {right - corner, top + corner}, corner, Scalar(255));
                for (int side : {-1, 1})
                    FillPoly(m,
                             {c + Point2f(side * f.headW * 0.96f, -f.headH * 0.6f),
                              c + Point2f(side * f.headW * 1.02f, f.headH * 0.02f),
                              c + Point2f(side * f.headW * 0.86f, f.headH * 0.02f),
                              c + Point2f(side * f.headW * 0.8f, -f.headH * 0.6f)},
                             Scalar(255));
            });
            Paint(img, hair, f.hair);
            // Bristle texture: fine upright streaks, lighter towards the top.
            const Mat n = FractalNoise(size, 3, 1, f.seed + 3);
            Mat streaks(size, CV_32F, Scalar(0));
            for (int r = 0; r < size.height; ++r)
                for (int col = 0; col < size.width; ++col)
                    streaks.at<float>(r, col) =
                        hair.at<uchar>(r, col) / 255.f *
                        float(SmoothStep(0.5, 0.9, n.at<float>(r / 6, col))) *
                        float(1.0 - SmoothStep(top, front, r) * 0.7);
            Paint(img, streaks, light, 0.6);
            Mat outline;
            // The hair grown by one pixel, less the hair itself, leaves a thin ring just outside
            // it for the dark outline.
            cv::subtract(Dilated(hair, 1), hair, outline);
            Paint(img, outline, shadow);
            break;
        }
    }
}

Mat DrawCaricature(const Caricature& f)
{
    // Every feature offset is in absolute pixels tuned to this canvas and this head centre.
    const Size size(320, 240);
    const Point2f c(160, 114);

    // Poster backdrop: a bright middle with rays fanning out.
    Mat img(size, CV_8UC3, f.backdrop);
    // Nine wedges, every other 20-degree slice; a radius of 600 is more than the distance from the
    // centre to any corner, so each wedge reaches the border.
    Mat rays = MaskOf(size, [&](Mat& m) {
        for (int i = 0; i < 18; i += 2) {
            const double a0 = 2 * kPi * i / 18, a1 = 2 * kPi * (i + 1) / 18;
            FillPoly(m,
                     {c, c + Point2f(600 * float(std::cos(a0)), 600 * float(std::sin(a0))),
                      c + Point2f(600 * float(std::cos(a1)), 600 * float(std::sin(a1)))},
                     Scalar(255));
        }
    });
    Paint(img, rays, f.rays, 0.5);
    AddLight(img, Glow(size, c, {170, 150}), Rgb(60, 60, 50), 0.8);
    // The backdrop is finished, vignette included, before any of the figure is drawn, so the
    // vignette does not darken the figure.
    Vignette(img, 0.6);

    // skinShade is used for the neck, ear hollows, face shading and nose bridge; line is the
    // darker tone for every outline on the face.
    const Scalar skinShade = Mix(f.skin, Rgb(90, 30, 20), 0.3);
    const Scalar line = Mix(f.skin, Rgb(30, 10, 5), 0.65);

    // Shoulders, collar and tie, then the neck.
    Oval(img, {160, 262}, {150, 70}, 0, f.jacket);
    FillPoly(img, {{130, 196}, {190, 196}, {172, 240}, {148, 240}}, f.shirt);
    FillPoly(img, {{118, 200}, {150, 240}, {136, 240}, {100, 206}},
             Mix(f.jacket, Rgb(0, 0, 0), 0.3));
    FillPoly(img, {{202, 200}, {170, 240}, {184, 240}, {220, 206}},
             Mix(f.jacket, Rgb(0, 0, 0), 0.3));
    // The neck runs from half the head's height below the centre down to row 200. For Darrow that
    // is rows 156 to 199 and 63 px wide; the head drawn later covers its top.
    cv::rectangle(img,
                  Rect(int(c.x - f.headW * 0.42f), int(c.y + f.headH * 0.5f), int(f.headW * 0.84f),
                       int(200 - c.y - f.headH * 0.5f)),
                  skinShade, cv::FILLED);
    if (f.bowTie) {
        FillPoly(img, {{160, 206}, {136, 194}, {136, 218}}, f.tie);
        FillPoly(img, {{160, 206}, {184, 194}, {184, 218}}, f.tie);
        Disc(img, {160, 206}, 6, Mix(f.tie, Rgb(0, 0, 0), 0.25));
    } else {
        FillPoly(img, {{152, 200}, {168, 200}, {164, 212}, {156, 212}}, f.tie);
        FillPoly(img, {{156, 211}, {164, 211}, {172, 240}, {148, 240}}, f.tie);
    }
    // Collar points come after the tie so they overlap its knot.
    FillPoly(img, {{132, 194}, {160, 204}, {146, 212}}, f.shirt);  // collar points
    FillPoly(img, {{188, 194}, {160, 204}, {174, 212}}, f.shirt);

    // Ears, head with a cartoon outline, cheeks.
    for (int side : {-1, 1}) {
        // Ears are drawn before the head so the face covers their inner halves.
        const Point2f ear = c + Point2f(side * f.headW * 0.98f, f.headH * 0.05f);
        Oval(img, ear, {f.earSize * 0.7f, f.earSize}, side * 10, f.skin);
        Oval(img, ear, {f.earSize * 0.7f, f.earSize}, side * 10, line, 2);
        Oval(img, ear, {f.earSize * 0.35f, f.earSize * 0.6f}, side * 10, skinShade);
    }
    const std::vector<Point2f> head = HeadOutline(c, f);
    FillPoly(img, head, f.skin);
    Mat shading = MaskOf(size, [&](Mat& m) { FillPoly(m, head, Scalar(255)); });
    // The head mask moved 10 px right and 4 px down, subtracted from itself, leaves a band along
    // the head's left and upper edges; blurred, it becomes soft shading.
    Mat side = Shifted(shading, 10, 4);
    Mat rim;
    cv::subtract(shading, side, rim);
    Paint(img, Blurred(rim, 6), skinShade, 0.5);  // the face turns away from the light on its left
    if (f.stubble) {                              // a shadow over the jaw with fine dots in it
        Mat jaw = shading.clone();
        // Only the head below a quarter of its height under the centre is kept, as the jaw.
        jaw.rowRange(0, int(c.y + f.headH * 0.25f)).setTo(0);
        Paint(img, Blurred(jaw, 5), Mix(f.hair, Rgb(90, 100, 120), 0.4), 0.35);
        // Each random feature uses its own offset from the seed (+1 stubble, +2 freckles, +3
        // bristles), so each keeps its own pattern.
        cv::RNG rng(f.seed + 1);
        Mat dots(size, CV_8U, Scalar(0));
        for (int i = 0; i < 700; ++i) {
            // Points are drawn from a box below the centre, at most headH down and headW to either
            // side, which stays inside the canvas for the sizes used here (Ostrand: x from 92 to
            // 228, y up to 198). Only points where the jaw mask is fully set get a dot.
            const Point2f p(c.x + rng.uniform(-f.headW, f.headW),
                            c.y + rng.uniform(f.headH * 0.3f, f.headH));
            if (jaw.at<uchar>(int(p.y), int(p.x)) == 255)
                Disc(dots, p, 0.5f, Scalar(255));
        }
        Paint(img, dots, f.hair, 0.35);
    }
    // The outline goes over the shading and stubble so it stays crisp.
    PolyLine(img, head, true, line, 2);
    // Rgb(60, -20, -20) carries negative green and blue, so the two cheek glows lean red.
    for (int s : {-1, 1})
        AddLight(img, Glow(size, c + Point2f(s * f.headW * 0.55f, f.headH * 0.3f), {18, 12}),
                 Rgb(60, -20, -20), 0.6);
    if (f.freckles) {  // a soft scatter across the cheeks and nose
        cv::RNG rng(f.seed + 2);
        Mat spots(size, CV_8U, Scalar(0));
        for (int i = 0; i < 16; ++i) {
            // Freckles alternate between the two cheeks, eight a side.
            const int s = i % 2 ? 1 : -1;
            const Point2f p = c + Point2f(s * rng.uniform(f.headW * 0.15f, f.headW * 0.6f),
                                          rng.uniform(f.headH * 0.05f, f.headH * 0.35f));
            Disc(spots, p, rng.uniform(1.3f, 2.0f), Scalar(255));
        }
        Paint(img, Blurred(spots, 0.6), Rgb(190, 110, 70), 0.6);
    }

    // Eyes and brows.
    const float eyeY = c.y - f.headH * 0.12f;
    // Both irises look 2 px to the right; the lid is drawn in skin colour.
    for (int s : {-1, 1}) DrawEye(img, {c.x + s * f.eyeGap, eyeY}, f, f.skin, 2.0f);
    for (int s : {-1, 1}) {
        // The brow runs from just inside the eye to 1.6 eye sizes beyond it, 8 px above the eye,
        // with its midpoint lifted 5 px. browTilt raises the outer end, so Ostrand's -7 lowers it
        // into a scowl.
        const Point2f inner(c.x + s * f.eyeGap * 0.35f, eyeY - f.eyeSize - 8);
        const Point2f outer(c.x + s * (f.eyeGap + f.eyeSize * 1.6f),
                            eyeY - f.eyeSize - 8 - f.browTilt);
        const Point2f mid = (inner + outer) * 0.5f + Point2f(0, -5);
        // The bald figure's brows are a fixed grey rather than the hair colour; browWeight is cut
        // to a whole-pixel thickness.
        PolyLine(img, {inner, mid, outer}, false,
                 f.hairStyle == Hair::kBaldFringe ? Rgb(120, 110, 100) : f.hair, int(f.browWeight));
    }

    // Nose: a bridge and a round tip with nostrils.
    const Point2f tip(c.x + 2, eyeY + f.noseLen);
    // The bridge is a trapezoid from just below the eye line to the tip, widening from 0.35 to 0.7
    // of the nose width a side.
    FillPoly(img,
             {{c.x - f.noseW * 0.35f, eyeY + 4},
              {c.x + f.noseW * 0.35f, eyeY + 4},
              tip + Point2f(f.noseW * 0.7f, 0),
              tip + Point2f(-f.noseW * 0.7f, 0)},
             f.skin);
    Line(img, {c.x - f.noseW * 0.3f, eyeY + 6}, tip + Point2f(-f.noseW * 0.8f, -2), skinShade, 2);
    Oval(img, tip, {f.noseW, f.noseW * 0.75f}, 0, Mix(f.skin, Rgb(230, 120, 110), 0.25));
    // With y growing downward, the arc from -10 to 190 degrees outlines the lower half of the tip.
    Oval(img, tip, {f.noseW, f.noseW * 0.75f}, 0, line, 2, -10, 190);
    Oval(img, tip + Point2f(-f.noseW * 0.3f, -f.noseW * 0.3f), {f.noseW * 0.3f, f.noseW * 0.2f}, 0,
         Mix(f.skin, Rgb(255, 255, 255), 0.5));
    for (int s : {-1, 1})
        Oval(img, tip + Point2f(s * f.noseW * 0.45f, f.noseW * 0.35f), {3, 2}, 0, line);

    // Mouth.
    const Point2f mouth(c.x, tip.y + (f.headH - (tip.y - c.y)) * 0.42f);
    switch (f.mouth) {
        case Mouth::kSmug:
            // The arc from 20 to 160 degrees is the lower curve of an oval set 6 px high, a closed
            // smile; a dot marks the right corner.
            Oval(img, mouth + Point2f(0, -6), {f.mouthW, 10}, 0, line, 3, 20, 160);
            Disc(img, mouth + Point2f(f.mouthW * 0.95f, -3), 2.5f, line);
            break;
        case Mouth::kSmirk:
            PolyLine(img,
                     {mouth + Point2f(-f.mouthW, 2), mouth + Point2f(0, 3),
                      mouth + Point2f(f.mouthW, -5)},
                     false, line, 3);
            break;
        case Mouth::kGrin: {
            // The angles 0 to 180 give the lower half-oval, the open mouth.
            Oval(img, mouth + Point2f(0, -4), {f.mouthW, 18}, 0, Rgb(110, 20, 20), cv::FILLED, 0,
                 180);
            Mat teeth = MaskOf(size, [&](Mat& m) {
                Oval(m, mouth + Point2f(0, -4), {f.mouthW - 2, 17}, 0, Scalar(255), cv::FILLED, 0,
                     180);
                // Clearing everything from 4 px below the mouth centre leaves an upper band of
                // teeth about 8 px deep.
                cv::rectangle(m, Rect(0, int(mouth.y + 4), size.width, size.height), Scalar(0),
                              cv::FILLED);
            });
            Paint(img, teeth, Rgb(250, 250, 240));
            // Seven lines, a quarter of the mouth's half-width apart, part the teeth.
            for (int k = -3; k <= 3; ++k)
                Line(img, mouth + Point2f(k * f.mouthW / 4.f, -4),
                     mouth + Point2f(k * f.mouthW / 4.f, 4), Rgb(180, 170, 160), 1);
            Oval(img, mouth + Point2f(0, -4), {f.mouthW, 18}, 0, line, 2, 0, 180);
            Line(img, mouth + Point2f(-f.mouthW, -4), mouth + Point2f(f.mouthW, -4), line, 2);
            break;
        }
        case Mouth::kHidden:
            Line(img, mouth + Point2f(-f.mouthW * 0.5f, 6), mouth + Point2f(f.mouthW * 0.5f, 6),
                 line, 2);
            break;
    }

    // The moustache comes after the mouth so it lies over it.
    switch (f.moustache) {
        case Moustache::kNone:
            break;
        case Moustache::kPencil:
            for (int s : {-1, 1})
                PolyLine(img,
                         {mouth + Point2f(s * 2.f, -12), mouth + Point2f(s * f.mouthW * 0.6f, -12),
                          mouth + Point2f(s * f.mouthW * 1.05f, -7)},
                         false, f.hair, 3);
            break;
        case Moustache::kWalrus: {
            std::vector<Point2f> pts;
            for (int s : {-1, 1}) {
                // One half of the moustache hangs from under the nose tip to below the mouth
                // corner and back to the middle; six lighter strands run through it.
                pts = {tip + Point2f(0, f.noseW * 0.5f),
                       tip + Point2f(s * f.noseW * 1.2f, f.noseW * 0.35f),
                       mouth + Point2f(s * f.mouthW * 1.2f, -2),
                       mouth + Point2f(s * f.mouthW * 1.25f, 16),
                       mouth + Point2f(s * f.mouthW * 0.6f, 8),
                       mouth + Point2f(0, 6)};
                FillPoly(img, pts, f.hair);
                for (int k = 0; k < 6; ++k)
                    Line(img, tip + Point2f(s * (3.f + 4 * k), f.noseW * 0.6f),
                         mouth + Point2f(s * (4.f + 7 * k), 8.f - k),
                         Mix(f.hair, Rgb(255, 255, 255), 0.3), 1);
            }
            break;
        }
    }

    // Hair is drawn after the face so it covers the forehead and the ear tops.
    DrawHair(img, c, f);

    // Glasses are drawn last, over hair and sideburns.
    if (f.glasses) {
        const Scalar rim = Rgb(45, 40, 40);
        for (int s : {-1, 1}) {
            const Point2f e(c.x + s * f.eyeGap, eyeY);
            // The lens radius is 2.1 eye sizes; it gets a faint blue tint, a rim, a glint arc and
            // an arm out to the edge of the head.
            Mat lens = MaskOf(size, [&](Mat& m) { Disc(m, e, f.eyeSize * 2.1f, Scalar(255)); });
            Paint(img, lens, Rgb(220, 235, 255), 0.18);
            Disc(img, e, f.eyeSize * 2.1f, rim, 3);
            Oval(img, e + Point2f(-4, -4), {f.eyeSize * 1.2f, f.eyeSize * 1.2f}, 0,
                 Rgb(255, 255, 255), 2, 200, 250);
            Line(img, e + Point2f(s * f.eyeSize * 2.1f, 0), {c.x + s * f.headW * 1.0f, eyeY + 4},
                 rim, 3);
        }
        // The bridge is the upper half-arc of an oval whose half-width is the gap between the
        // lenses. For Darrow, 30 - 14.7 = 15.3, so it meets each rim.
        Oval(img, {c.x, eyeY + 2}, {f.eyeGap - f.eyeSize * 2.1f, 6}, 0, rim, 3, 180, 360);
    }
    return img;
}

// Four invented public figures, drawn to be told apart at a glance: shape of
// the head, hair, what sits on the lip, colours.
Caricature Darrow()
{
    // Value-initialised so every field this builder does not set, such as freckles or stubble, is
    // off.
    Caricature f{};
    f.backdrop = Rgb(40, 80, 170), f.rays = Rgb(90, 140, 230);
    f.skin = Rgb(245, 196, 172), f.hair = Rgb(205, 205, 210), f.iris = Rgb(80, 120, 200);
    f.jacket = Rgb(70, 72, 86), f.shirt = Rgb(245, 245, 250), f.tie = Rgb(210, 30, 40);
    f.headW = 76, f.headH = 84, f.chin = 2.6f, f.jowls = 0.12f;  // broad, jowly
    f.eyeGap = 30, f.eyeSize = 7, f.lids = 0.45f;                // sleepy behind round glasses
    f.browWeight = 4, f.browTilt = -2;
    f.noseW = 17, f.noseLen = 32, f.mouthW = 26, f.earSize = 16;  // bulb nose
    f.hairStyle = Hair::kBaldFringe, f.moustache = Moustache::kNone, f.mouth = Mouth::kSmug;
    f.glasses = true, f.bowTie = true;
    // Seeds differ per figure, so each has its own curls, stubble, freckles and bristles.
    f.seed = 301;
    return f;
}

Caricature Umlev()
{
    // Long narrow head with a chin exponent under 2 for a point; negative jowls narrow the lower
    // face.
    Caricature f{};
    f.backdrop = Rgb(20, 110, 100), f.rays = Rgb(60, 170, 150);
    f.skin = Rgb(214, 168, 128), f.hair = Rgb(30, 28, 34), f.iris = Rgb(90, 60, 30);
    f.jacket = Rgb(36, 36, 44), f.shirt = Rgb(235, 235, 225), f.tie = Rgb(30, 140, 60);
    f.headW = 56, f.headH = 94, f.chin = 1.55f, f.jowls = -0.05f;  // long and narrow, pointed chin
    f.eyeGap = 23, f.eyeSize = 6.5f, f.lids = 0.38f;
    f.browWeight = 5, f.browTilt = 6;                             // arched, sly
    f.noseW = 10, f.noseLen = 44, f.mouthW = 22, f.earSize = 15;  // long thin nose
    f.hairStyle = Hair::kSlicked, f.moustache = Moustache::kPencil, f.mouth = Mouth::kSmirk;
    f.seed = 302;
    return f;
}

Caricature CrovanDelk()
{
    // The chin exponent of 4.2 gives the squarest jaw of the four; no lids leaves the eyes fully
    // open.
    Caricature f{};
    f.backdrop = Rgb(110, 40, 140), f.rays = Rgb(170, 90, 200);
    f.skin = Rgb(252, 218, 196), f.hair = Rgb(220, 90, 30), f.iris = Rgb(60, 150, 90);
    f.jacket = Rgb(130, 90, 50), f.shirt = Rgb(140, 190, 240), f.tie = Rgb(250, 200, 40);
    f.headW = 72, f.headH = 80, f.chin = 4.2f, f.jowls = 0.0f;  // square jaw
    f.eyeGap = 28, f.eyeSize = 9.5f, f.lids = 0.0f;             // wide awake
    f.browWeight = 4, f.browTilt = 3;
    f.noseW = 11, f.noseLen = 26, f.mouthW = 34, f.earSize = 21;  // small nose, big ears, big grin
    f.hairStyle = Hair::kCurly, f.moustache = Moustache::kNone, f.mouth = Mouth::kGrin;
    f.freckles = true;
    f.seed = 303;
    return f;
}

Caricature Ostrand()
{
    // Only figure with stubble; its hidden mouth is covered by the walrus moustache.
    Caricature f{};
    f.backdrop = Rgb(200, 100, 20), f.rays = Rgb(240, 160, 60);
    f.skin = Rgb(214, 146, 112), f.hair = Rgb(70, 46, 30), f.iris = Rgb(60, 90, 110);
    f.jacket = Rgb(30, 44, 80), f.shirt = Rgb(240, 240, 240), f.tie = Rgb(130, 20, 30);
    f.headW = 68, f.headH = 84, f.chin = 2.9f, f.jowls = 0.05f;
    f.eyeGap = 27, f.eyeSize = 6, f.lids = 0.3f;
    f.browWeight = 8, f.browTilt = -7;  // heavy brows drawn into a scowl
    f.noseW = 14, f.noseLen = 30, f.mouthW = 26, f.earSize = 15;
    f.hairStyle = Hair::kFlatTop, f.moustache = Moustache::kWalrus, f.mouth = Mouth::kHidden;
    f.stubble = true;
    f.seed = 304;
    return f;
}

}  // namespace

// Each call builds a new 320 by 240 BGR picture from the figure's features.
Mat PortraitDarrow()
{
    return DrawCaricature(Darrow());
}

Mat PortraitUmlev()
{
    return DrawCaricature(Umlev());
}

Mat PortraitCrovanDelk()
{
    return DrawCaricature(CrovanDelk());
}

Mat PortraitOstrand()
{
    return DrawCaricature(Ostrand());
}

}  // namespace pictures
