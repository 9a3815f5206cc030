// The drawing kit every picture family shares: colours, anti-aliased shapes
// at sub-pixel positions, masks painted through as colour or light, seeded
// noise fields and headline lettering. Pictures are 8-bit BGR; masks are
// either 8-bit (0..255) or float weights (0..1), and every painting call
// takes both.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pictures {

inline constexpr double kPi = 3.14159265358979323846;

// Colours are written as people read them, red first; OpenCV keeps BGR.
inline cv::Scalar Rgb(double r, double g, double b)
{
    return cv::Scalar(b, g, r);
}

inline cv::Scalar Mix(const cv::Scalar& a, const cv::Scalar& b, double t)
{
    return a * (1.0 - t) + b * t;
}

inline double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

inline double SmoothStep(double e0, double e1, double v)
{
    const double t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

// ---- shapes, anti-aliased, at fractional coordinates ---------------------------

void FillPoly(cv::Mat& img, const std::vector<cv::Point2f>& pts, const cv::Scalar& colour);
void PolyLine(cv::Mat& img, const std::vector<cv::Point2f>& pts, bool closed,
              const cv::Scalar& colour, int thickness);
void Line(cv::Mat& img, cv::Point2f a, cv::Point2f b, const cv::Scalar& colour, int thickness);
void Disc(cv::Mat& img, cv::Point2f c, float r, const cv::Scalar& colour,
          int thickness = cv::FILLED);
// An ellipse, or the arc of it from `from` to `to` degrees.
void Oval(cv::Mat& img, cv::Point2f c, cv::Size2f axes, double angle, const cv::Scalar& colour,
          int thickness = cv::FILLED, double from = 0, double to = 360);

// Five-pointed (or n-pointed) star, first point straight up when rotation is 0.
std::vector<cv::Point2f> StarPoints(cv::Point2f c, float outer, float inner, int points = 5,
                                    double rotationDeg = 0);

// A regular five-pointed star has its inner radius at this share of the outer.
inline constexpr float kStarInner = 0.382f;

// ---- masks, weights and painting ----------------------------------------------

// A coverage mask drawn by `draw` in 255 on 0.
cv::Mat MaskOf(cv::Size size, const std::function<void(cv::Mat&)>& draw);

// Painting weights in 0..1 from either an 8-bit mask or a float field.
cv::Mat Weights(const cv::Mat& mask);

// Lays `colour` over `img` in proportion to the mask times `opacity`.
void Paint(cv::Mat& img, const cv::Mat& mask, const cv::Scalar& colour, double opacity = 1.0);

// Lays another picture of the same size over `img` through the mask.
void PaintPicture(cv::Mat& img, const cv::Mat& mask, const cv::Mat& picture, double opacity = 1.0);

// Adds light: fire glow, embers, sparks.
void AddLight(cv::Mat& img, const cv::Mat& mask, const cv::Scalar& colour, double strength = 1.0);

// Multiplies brightness by a per-pixel factor (shading, vignettes).
void Shade(cv::Mat& img, const cv::Mat& factor);

cv::Mat Dilated(const cv::Mat& mask, int radius);
cv::Mat Blurred(const cv::Mat& mask, double sigma);
// Moved by whole pixels; what comes in at the edges is 0.
cv::Mat Shifted(const cv::Mat& mask, int dx, int dy);

// ---- fields -------------------------------------------------------------------

// Smooth value noise in 0..1; the same seed gives the same field.
cv::Mat FractalNoise(cv::Size size, double cell, int octaves, uint64_t seed);

// A soft elliptical glow: 1 at the centre, falling like a bell curve.
cv::Mat Glow(cv::Size size, cv::Point2f centre, cv::Size2f radii);

// A vertical ramp through colour stops given as (share of the height, colour).
cv::Mat VerticalRamp(cv::Size size, const std::vector<std::pair<double, cv::Scalar>>& stops);

// Darkens towards the corners, to hold the eye in the middle.
void Vignette(cv::Mat& img, double strength);

// Fine film grain, the same on all channels so it does not tint.
void Grain(cv::Mat& img, double sigma, uint64_t seed);

// ---- text ---------------------------------------------------------------------

struct TextStyle {
    int font;
    double scale;
    int thickness;
};

// Scale at which `text` is `width` pixels wide.
double ScaleForWidth(const std::string& text, int font, int thickness, int width);

// Mask of `text` centred on column `cx` with its baseline on row `baselineRow`.
cv::Mat TextMask(cv::Size size, const std::string& text, const TextStyle& s, int cx,
                 int baselineRow);

// Headline lettering: drop shadow, glow, dark rim, a ramp fill and a bevel.
struct Lettering {
    std::vector<std::pair<double, cv::Scalar>> fill;  // ramp over the letters' height
    cv::Scalar rim, glow, highlight, lowlight;
    int rimWidth = 3;
    double glowStrength = 0.6;
    double wear = 0.0;  // how much seeded noise darkens the fill
};

void DrawLettering(cv::Mat& img, const cv::Mat& mask, const Lettering& l, uint64_t seed);

}  // namespace pictures
