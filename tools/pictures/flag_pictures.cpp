// The flags and the banknote: bands, stars and crescents on a 4:3 card.

#include "flag_pictures.h"

#include "painting.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace pictures {

using cv::Mat;
using cv::Point;
using cv::Point2f;
using cv::Rect;
using cv::Scalar;
using cv::Size;

namespace {

// Every flag and the note are drawn at this size, and most drawing below uses fixed pixel
// positions that assume it (centre 160,120, height 240, the cross rectangles in FlagUk), so
// changing it means changing those too.
const Size kTargetSize(320, 240);

// Bands across (horizontal) or along (vertical) the picture, in proportion
// to their weights.
Mat Bands(Size size, const std::vector<Scalar>& colours, const std::vector<double>& weights,
          bool horizontal)
{
    // Left unfilled: each band starts where the previous one ended and the last ends at
    // cvRound(total / total * length) = length, so every row or column gets painted. Expects one
    // weight per colour.
    Mat img(size, CV_8UC3);
    double total = 0;
    for (double w : weights) total += w;
    const int length = horizontal ? size.height : size.width;
    double at = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        // Both ends come from the running sum, so neighbouring bands share an edge with no gap.
        // Weights {1, 2, 1} over 240 rows give 0..60, 60..180, 180..240; thirteen equal weights
        // give 0..18, 18..37, and so on.
        const int from = cvRound(at / total * length);
        at += weights[i];
        const int to = cvRound(at / total * length);
        if (horizontal)
            img.rowRange(from, to).setTo(colours[i]);
        else
            img.colRange(from, to).setTo(colours[i]);
    }
    return img;
}

// A crescent: a disc with a second, offset disc of the field colour cut out.
void Crescent(Mat& img, Point2f c, float r, float innerR, Point2f innerOffset, const Scalar& colour,
              const Scalar& field)
{
    // The cut-out is just paint in the field colour drawn second, so it only reads as a crescent
    // where the ground under the inner disc is that colour.
    Disc(img, c, r, colour);
    Disc(img, c + innerOffset, innerR, field);
}

}  // namespace

void Cloth(Mat& img, uint64_t seed)
{
    // Only the phase is random, so a given seed always gives the same folds.
    cv::RNG rng(seed);
    const double phase = rng.uniform(0.0, 2 * kPi);
    Mat mapX(img.size(), CV_32F), mapY(img.size(), CV_32F), light(img.size(), CV_32F);
    for (int r = 0; r < img.rows; ++r)
        for (int c = 0; c < img.cols; ++c) {
            const double u = c / double(img.cols), v = r / double(img.rows);
            const double wave = std::sin(2 * kPi * (1.6 * u + 0.25 * v) + phase);
            mapX.at<float>(r, c) = float(c);
            // Only rows move. The shift is up to 3 * (0.3 + u) pixels: 0.9 at the hoist, nearly
            // 3.9 at the fly, so the cloth ripples more toward the free edge.
            mapY.at<float>(r, c) = float(r + 3.0 * wave * (0.3 + u));
            // The cosine of the same argument runs a quarter turn ahead of the ripple, so light
            // and dark fall on its slopes. Strength grows from 0.044 at the left to 0.154 at the
            // right, plus a fine ±0.03 ripple; factors above 1 brighten and saturate in Shade.
            light.at<float>(r, c) =
                float(1.0 + 0.11 * std::cos(2 * kPi * (1.6 * u + 0.25 * v) + phase) * (0.4 + u) +
                      0.03 * std::sin(2 * kPi * 5.3 * u + 2 * phase));
        }
    Mat warped;
    // Rows pulled from above the top or below the bottom are mirrored in, so the edges never go
    // black. The result goes to a separate image and then replaces img.
    cv::remap(img, warped, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REFLECT);
    Shade(warped, light);
    img = warped;
}

Mat FlagUsa()
{
    std::vector<Scalar> colours;
    // Even stripes are red and odd ones white, so thirteen stripes start and end red.
    for (int i = 0; i < 13; ++i) colours.push_back(i % 2 ? Rgb(255, 255, 255) : Rgb(178, 34, 52));
    Mat img = Bands(kTargetSize, colours, std::vector<double>(13, 1.0), true);
    // cvRound(1680 / 13.0) = 129 rows, the top seven stripes.
    const Rect canton(0, 0, 144, cvRound(7 * 240 / 13.0));
    cv::rectangle(img, canton, Rgb(40, 50, 110), cv::FILLED);
    // Fifty stars: nine rows taking six and five in turn.
    for (int row = 0; row < 9; ++row) {
        const int n = row % 2 ? 5 : 6;
        for (int k = 0; k < n; ++k) {
            // The canton is split into twelve slots. Stars sit on odd slots, and five-star rows
            // shift by one slot so they fall between the six-star rows: x = 12, 36, ..., 132, then
            // 24, ..., 120. Rows sit at tenths of the height. 6 * 5 + 5 * 4 = 50 stars.
            const float x = canton.width * (2 * k + 1 + (row % 2)) / 12.f;
            const float y = canton.height * (row + 1) / 10.f;
            FillPoly(img, StarPoints({x, y}, 5.6f, 5.6f * kStarInner), Rgb(255, 255, 255));
        }
    }
    return img;
}

Mat FlagUk()
{
    const Size s = kTargetSize;
    const Scalar blue = Rgb(1, 33, 105), white = Rgb(255, 255, 255), red = Rgb(200, 16, 46);
    Mat img(s, CV_8UC3, blue);
    // The corners lie on the picture's own diagonals through c (slope 300/400 = 240/320), 40 and
    // 30 pixels outside, so the 48-wide white lines run past the corners without showing their
    // ends.
    const Point2f tl(-40, -30), br(360, 270), tr(360, -30), bl(-40, 270), c(160, 120);
    Line(img, tl, br, white, 48);
    Line(img, tr, bl, white, 48);
    // The thin red diagonals sit off centre, turned the same way in every arm:
    // below the middle of the white at the hoist, above it in the fly.
    for (const Point2f& corner : {tl, br, tr, bl}) {
        // Arms toward the hoist shift down 6 pixels, arms toward the fly shift up 6.
        const float dy = corner.x < c.x ? 6.f : -6.f;
        Mat arm = MaskOf(s, [&](Mat& m) {
            Line(m, c + Point2f(0, dy), corner + Point2f(0, dy), Scalar(255), 16);
        });
        Mat quadrant(s, CV_8U, Scalar(0));
        // Each red arm is clipped to the quarter holding its corner, so the offset line cannot
        // spill across the centre into a neighbouring arm.
        quadrant(Rect(corner.x < c.x ? 0 : 160, corner.y < c.y ? 0 : 120, 160, 120)).setTo(255);
        cv::min(arm, quadrant, arm);
        Paint(img, arm, red);
    }
    // The crosses go last and cover the middle of the diagonals. White is 80 wide and red 48, both
    // centred on row 120 and column 160.
    cv::rectangle(img, Rect(0, 80, 320, 80), white, cv::FILLED);
    cv::rectangle(img, Rect(120, 0, 80, 240), white, cv::FILLED);
    cv::rectangle(img, Rect(0, 96, 320, 48), red, cv::FILLED);
    cv::rectangle(img, Rect(136, 0, 48, 240), red, cv::FILLED);
    return img;
}

Mat FlagIran()
{
    const Scalar green = Rgb(35, 159, 64), red = Rgb(218, 0, 0);
    Mat img = Bands(kTargetSize, {green, Rgb(255, 255, 255), red}, {1, 1, 1}, true);
    // A plain red emblem: paired curves around an upright stroke.
    const Point2f c(160, 120);
    for (int s : {-1, 1}) {
        // s = -1 draws the left sides of the ovals (100 to 260 degrees), s = 1 the mirrored right
        // sides (-80 to 80).
        Oval(img, c + Point2f(s * 6.f, 0), {12, 28}, 0, red, 4, s < 0 ? 100 : -80,
             s < 0 ? 260 : 80);
        Oval(img, c + Point2f(s * 10.f, 2), {20, 33}, 0, red, 3, s < 0 ? 110 : -70,
             s < 0 ? 250 : 70);
    }
    Line(img, c + Point2f(0, -30), c + Point2f(0, 30), red, 5);
    return img;
}

Mat FlagIraq()
{
    Mat img = Bands(kTargetSize, {Rgb(206, 17, 38), Rgb(255, 255, 255), Rgb(20, 20, 20)}, {1, 1, 1},
                    true);
    // Three stars at x = 90, 160, 230, in the white band (rows 80..160).
    for (int k = -1; k <= 1; ++k)
        FillPoly(img, StarPoints({160.f + k * 70, 121}, 24, 24 * kStarInner), Rgb(0, 122, 61));
    return img;
}

Mat FlagSyria()
{
    Mat img = Bands(kTargetSize, {Rgb(206, 17, 38), Rgb(255, 255, 255), Rgb(20, 20, 20)}, {1, 1, 1},
                    true);
    for (int k : {-1, 1})
        FillPoly(img, StarPoints({160.f + k * 48, 121}, 26, 26 * kStarInner), Rgb(0, 122, 61));
    return img;
}

Mat FlagLibya()
{
    const Scalar black = Rgb(20, 20, 20);
    // Rows 0..60, 60..180, 180..240. The crescent spans rows 78..162, inside the black band it
    // cuts into.
    Mat img = Bands(kTargetSize, {Rgb(231, 0, 19), black, Rgb(35, 158, 70)}, {1, 2, 1}, true);
    Crescent(img, {150, 120}, 42, 35, {11, 0}, Rgb(255, 255, 255), black);
    // With rotation -90 the first tip points straight left, toward the crescent's mouth.
    FillPoly(img, StarPoints({186, 120}, 20, 20 * kStarInner, 5, -90), Rgb(255, 255, 255));
    return img;
}

Mat FlagNorthKorea()
{
    const Scalar blue = Rgb(2, 79, 162), white = Rgb(255, 255, 255), red = Rgb(237, 28, 39);
    // Weights sum to 31. Rounding gives edges at 46, 54, 186 and 194, so the red band covers rows
    // 54..186.
    Mat img = Bands(kTargetSize, {blue, white, red, white, blue}, {6, 1, 17, 1, 6}, true);
    Disc(img, {110, 120}, 54, white);
    // The star's outer radius of 51 stays inside the white disc of 54, centred 3 pixels lower.
    FillPoly(img, StarPoints({110, 123}, 51, 51 * kStarInner), red);
    return img;
}

Mat FlagIsrael()
{
    const Scalar blue = Rgb(0, 56, 184), white = Rgb(255, 255, 255);
    // Weights sum to 24: rows 0..20, 20..50, 50..190, 190..220, 220..240.
    Mat img = Bands(kTargetSize, {white, blue, white, blue, white}, {2, 3, 14, 3, 2}, true);
    // Two interlaced triangles drawn as outlines.
    const Point2f c(160, 120);
    const float r = 46;
    for (double turn : {-90.0, 90.0}) {
        std::vector<Point2f> tri;
        for (int k = 0; k < 3; ++k) {
            // Turn -90 puts the first corner straight up, since image y grows downward, and 90
            // straight down. Corners 120 degrees apart give one upward and one downward triangle
            // about the same centre.
            const double a = (turn + 120.0 * k) * kPi / 180.0;
            tri.emplace_back(c.x + r * float(std::cos(a)), c.y + r * float(std::sin(a)));
        }
        PolyLine(img, tri, true, blue, 8);
    }
    return img;
}

Mat FlagCuba()
{
    const Scalar blue = Rgb(0, 42, 143), white = Rgb(255, 255, 255);
    Mat img = Bands(kTargetSize, {blue, white, blue, white, blue}, {1, 1, 1, 1, 1}, true);
    // The triangle's tip reaches x ≈ 207.8. The star at tip / 3 sits at the x of the triangle's
    // centroid, (0 + tip + 0) / 3.
    const float tip = 240 * 0.866f;
    FillPoly(img, {{0, 0}, {tip, 120}, {0, 240}}, Rgb(207, 20, 43));
    FillPoly(img, StarPoints({tip / 3, 122}, 34, 34 * kStarInner), white);
    return img;
}

Mat FlagPalestine()
{
    Mat img =
        Bands(kTargetSize, {Rgb(20, 20, 20), Rgb(255, 255, 255), Rgb(0, 122, 61)}, {1, 1, 1}, true);
    FillPoly(img, {{0, 0}, {128, 120}, {0, 240}}, Rgb(206, 17, 38));
    return img;
}

Mat FlagSpain()
{
    const Scalar red = Rgb(170, 21, 27);
    return Bands(kTargetSize, {red, Rgb(241, 191, 0), red}, {1, 2, 1}, true);
}

Mat FlagPoland()
{
    return Bands(kTargetSize, {Rgb(255, 255, 255), Rgb(220, 20, 60)}, {1, 1}, true);
}

Mat FlagPakistan()
{
    const Scalar green = Rgb(1, 90, 40), white = Rgb(255, 255, 255);
    // Vertical bands: white columns 0..80, green 80..320.
    Mat img = Bands(kTargetSize, {white, green}, {1, 3}, false);
    // The crescent opens to the upper right, the star sits in its mouth.
    const Point2f c(200, 128);
    // The inner disc is offset right and up by (17, -14), which opens the mouth toward the upper
    // right. The star at (238, 94) lies inside it.
    Crescent(img, c, 66, 58, {17, -14}, white, green);
    FillPoly(img, StarPoints(c + Point2f(38, -34), 19, 19 * kStarInner, 5, 15), white);
    return img;
}

Mat FlagTurkey()
{
    const Scalar red = Rgb(227, 10, 23), white = Rgb(255, 255, 255);
    Mat img(kTargetSize, CV_8UC3, red);
    Crescent(img, {126, 120}, 60, 48, {15, 0}, white, red);
    FillPoly(img, StarPoints({186, 120}, 30, 30 * kStarInner, 5, -90), white);
    return img;
}

Mat DollarNote()
{
    const Size s = kTargetSize;
    const Scalar paper = Rgb(196, 222, 186), ink = Rgb(30, 100, 60), deep = Rgb(14, 70, 40);
    Mat img(s, CV_8UC3, paper);
    // Engraved look: two families of wavy lines crossing.
    for (int k = -20; k < 60; ++k) {
        std::vector<Point2f> a, b;
        for (int x = 0; x <= s.width; x += 4) {
            a.emplace_back(float(x), k * 6.f + 8 * float(std::sin(x * 0.05 + k * 0.3)));
            b.emplace_back(float(x), k * 6.f + 8 * float(std::sin(x * 0.05 + k * 0.3 + kPi)));
        }
        PolyLine(img, a, false, Mix(paper, ink, 0.25), 1);
        PolyLine(img, b, false, Mix(paper, ink, 0.15), 1);
    }
    // Framed border with corner rosettes and values.
    cv::rectangle(img, Rect(8, 8, s.width - 16, s.height - 16), ink, 6);
    cv::rectangle(img, Rect(18, 18, s.width - 36, s.height - 36), ink, 2);
    for (Point2f corner :
         {Point2f(36, 36), Point2f(284, 36), Point2f(36, 204), Point2f(284, 204)}) {
        // Each rosette is an ink ring from radius 17 to 22, twelve spokes 30 degrees apart, and an
        // ink hub of radius 7.
        Disc(img, corner, 22, ink);
        Disc(img, corner, 17, paper);
        for (int k = 0; k < 12; ++k) {
            const double a = k * kPi / 6;
            Line(img, corner, corner + Point2f(15 * float(std::cos(a)), 15 * float(std::sin(a))),
                 ink, 1);
        }
        Disc(img, corner, 7, ink);
    }
    // Central medallion with the sign.
    const Point2f c(160, 120);
    Oval(img, c, {84, 98}, 0, Mix(paper, Rgb(255, 255, 230), 0.5));
    for (int k = 0; k < 48; ++k) {
        const double a = k * kPi / 24;
        // Forty-eight ticks from the inner ellipse (78, 92) to the outer one (84, 98), each
        // leaning 0.1 radian forward.
        Line(img, c + Point2f(78 * float(std::cos(a)), 92 * float(std::sin(a))),
             c + Point2f(84 * float(std::cos(a + 0.1)), 98 * float(std::sin(a + 0.1))), ink, 2);
    }
    Oval(img, c, {84, 98}, 0, deep, 3);
    const TextStyle sign{cv::FONT_HERSHEY_TRIPLEX, 5.2, 14};
    int base = 0;
    const Size t = cv::getTextSize("$", sign.font, sign.scale, sign.thickness, &base);
    Mat dollar = MaskOf(s, [&](Mat& m) {
        // The putText origin is the text's bottom-left, so subtracting half the width and adding
        // half the height puts the measured box centre on c.
        cv::putText(m, "$", Point(cvRound(c.x) - t.width / 2, cvRound(c.y) + t.height / 2),
                    sign.font, sign.scale, Scalar(255), sign.thickness, cv::LINE_AA);
    });
    // Order matters, each layer covering the last: a soft shadow moved 3 right and 4 down, then an
    // outline grown by 2 pixels, then the sign itself.
    Paint(img, Blurred(Shifted(dollar, 3, 4), 2), Rgb(0, 0, 0), 0.35);
    Paint(img, Dilated(dollar, 2), Rgb(230, 200, 90));
    Paint(img, dollar, deep);
    // A fixed seed makes the grain the same on each run.
    Grain(img, 3.0, 401);
    return img;
}

}  // namespace pictures
