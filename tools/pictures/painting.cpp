// The shared drawing kit; what each piece does is described in painting.h,
// how it does it here.

#include "painting.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace pictures {

using cv::Mat;
using cv::Point;
using cv::Point2f;
using cv::Rect;
using cv::Scalar;
using cv::Size;
using cv::Size2f;

namespace {

// ---- polygons with sub-pixel corners ----------------------------------------
// OpenCV draws integer points; four fraction bits keep small shapes smooth.

constexpr int kShift = 4;
// kFix = 16. Fixed turns (10.3, 4.75) into (165, 76), which OpenCV, given kShift, reads back as
// (10.3125, 4.75).
constexpr float kFix = 1 << kShift;

Point Fixed(Point2f p)
{
    return Point(cvRound(p.x * kFix), cvRound(p.y * kFix));
}

std::vector<Point> Fixed(const std::vector<Point2f>& pts)
{
    std::vector<Point> out;
    out.reserve(pts.size());
    for (const Point2f& p : pts) out.push_back(Fixed(p));
    return out;
}

}  // namespace

void FillPoly(Mat& img, const std::vector<Point2f>& pts, const Scalar& colour)
{
    const std::vector<std::vector<Point>> polys{Fixed(pts)};
    // Every call that passes Fixed points must also pass kShift. Without it OpenCV would take the
    // coordinates as sixteen times too large.
    cv::fillPoly(img, polys, colour, cv::LINE_AA, kShift);
}

void PolyLine(Mat& img, const std::vector<Point2f>& pts, bool closed, const Scalar& colour,
              int thickness)
{
    const std::vector<std::vector<Point>> polys{Fixed(pts)};
    cv::polylines(img, polys, closed, colour, thickness, cv::LINE_AA, kShift);
}

void Line(Mat& img, Point2f a, Point2f b, const Scalar& colour, int thickness)
{
    cv::line(img, Fixed(a), Fixed(b), colour, thickness, cv::LINE_AA, kShift);
}

void Disc(Mat& img, Point2f c, float r, const Scalar& colour, int thickness)
{
    // The radius is converted to the same fixed point as the centre. Thickness stays in whole
    // pixels.
    cv::circle(img, Fixed(c), cvRound(r * kFix), colour, thickness, cv::LINE_AA, kShift);
}

void Oval(Mat& img, Point2f c, Size2f axes, double angle, const Scalar& colour, int thickness,
          double from, double to)
{
    // Both axes are converted to fixed point. angle, from and to stay in degrees.
    cv::ellipse(img, Fixed(c), Size(cvRound(axes.width * kFix), cvRound(axes.height * kFix)), angle,
                from, to, colour, thickness, cv::LINE_AA, kShift);
}

std::vector<Point2f> StarPoints(Point2f c, float outer, float inner, int points, double rotationDeg)
{
    std::vector<Point2f> pts;
    // Builds 2 * points corners that alternate outer and inner radius, each pi / points apart.
    // Five points give ten corners 36 degrees apart.
    for (int i = 0; i < 2 * points; ++i) {
        // Subtracting 90 degrees makes rotation 0 put the first tip straight up, since image y
        // grows downward.
        const double a = (rotationDeg - 90.0) * kPi / 180.0 + i * kPi / points;
        const float r = (i % 2 == 0) ? outer : inner;
        pts.emplace_back(c.x + r * static_cast<float>(std::cos(a)),
                         c.y + r * static_cast<float>(std::sin(a)));
    }
    return pts;
}

// ---- masks, weights and painting ----------------------------------------------

Mat MaskOf(Size size, const std::function<void(Mat&)>& draw)
{
    Mat mask(size, CV_8U, Scalar(0));
    draw(mask);
    return mask;
}

Mat Weights(const Mat& mask)
{
    // Float masks pass through unchanged and are taken as already 0..1. 8-bit masks are scaled
    // from 0..255 to 0..1. Any other type stops at the assertion.
    if (mask.type() == CV_32F)
        return mask;
    CV_Assert(mask.type() == CV_8U);
    Mat w;
    mask.convertTo(w, CV_32F, 1.0 / 255.0);
    return w;
}

void Paint(Mat& img, const Mat& mask, const Scalar& colour, double opacity)
{
    const Mat w = Weights(mask);
    CV_Assert(img.type() == CV_8UC3 && w.size() == img.size());
    for (int r = 0; r < img.rows; ++r) {
        cv::Vec3b* px = img.ptr<cv::Vec3b>(r);
        const float* m = w.ptr<float>(r);
        for (int c = 0; c < img.cols; ++c) {
            // The mask weight times the opacity, clamped to 0..1, blends each channel toward the
            // colour. Weight 0.5 at opacity 0.7 moves a pixel 35% of the way.
            const double a = Clamp01(m[c] * opacity);
            if (a <= 0.0)
                continue;
            for (int k = 0; k < 3; ++k)
                px[c][k] = cv::saturate_cast<uchar>(px[c][k] * (1.0 - a) + colour[k] * a);
        }
    }
}

void PaintPicture(Mat& img, const Mat& mask, const Mat& picture, double opacity)
{
    const Mat w = Weights(mask);
    CV_Assert(img.type() == CV_8UC3 && picture.type() == CV_8UC3 && w.size() == img.size() &&
              picture.size() == img.size());
    for (int r = 0; r < img.rows; ++r) {
        cv::Vec3b* px = img.ptr<cv::Vec3b>(r);
        const cv::Vec3b* src = picture.ptr<cv::Vec3b>(r);
        const float* m = w.ptr<float>(r);
        for (int c = 0; c < img.cols; ++c) {
            // Same blend as Paint, but toward the matching pixel of picture instead of one colour.
            const double a = Clamp01(m[c] * opacity);
            if (a <= 0.0)
                continue;
            for (int k = 0; k < 3; ++k)
                px[c][k] = cv::saturate_cast<uchar>(px[c][k] * (1.0 - a) + src[c][k] * a);
        }
    }
}

void AddLight(Mat& img, const Mat& mask, const Scalar& colour, double strength)
{
    const Mat w = Weights(mask);
    CV_Assert(img.type() == CV_8UC3 && w.size() == img.size());
    for (int r = 0; r < img.rows; ++r) {
        cv::Vec3b* px = img.ptr<cv::Vec3b>(r);
        const float* m = w.ptr<float>(r);
        for (int c = 0; c < img.cols; ++c) {
            // Adds light rather than blending, with no clamp on the weight. Only saturate_cast
            // stops it at 255: colour 200 at weight 0.5 and strength 0.4 adds 40.
            const double a = m[c] * strength;
            if (a <= 0.0)
                continue;
            for (int k = 0; k < 3; ++k)
                px[c][k] = cv::saturate_cast<uchar>(px[c][k] + colour[k] * a);
        }
    }
}

void Shade(Mat& img, const Mat& factor)
{
    // Each channel is multiplied by the factor. Factors above 1 brighten, below 1 darken, and the
    // result saturates to 0..255.
    CV_Assert(img.type() == CV_8UC3 && factor.type() == CV_32F && factor.size() == img.size());
    for (int r = 0; r < img.rows; ++r) {
        cv::Vec3b* px = img.ptr<cv::Vec3b>(r);
        const float* f = factor.ptr<float>(r);
        for (int c = 0; c < img.cols; ++c)
            for (int k = 0; k < 3; ++k) px[c][k] = cv::saturate_cast<uchar>(px[c][k] * f[c]);
    }
}

Mat Dilated(const Mat& mask, int radius)
{
    Mat out;
    // An elliptical kernel 2 * radius + 1 across grows shapes by about radius pixels in every
    // direction.
    cv::dilate(mask, out,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, Size(2 * radius + 1, 2 * radius + 1)));
    return out;
}

Mat Blurred(const Mat& mask, double sigma)
{
    Mat out;
    // A zero size lets OpenCV derive the kernel size from sigma.
    cv::GaussianBlur(mask, out, Size(0, 0), sigma);
    return out;
}

Mat Shifted(const Mat& mask, int dx, int dy)
{
    Mat out(mask.size(), mask.type(), Scalar(0));
    const cv::Matx23d m(1, 0, dx, 0, 1, dy);
    // Moves content dx right and dy down. Uncovered pixels become 0, and nearest sampling keeps
    // mask values exact.
    cv::warpAffine(mask, out, m, mask.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, Scalar(0));
    return out;
}

// ---- fields -------------------------------------------------------------------

// Smooth value noise in 0..1: random values on a coarse grid, interpolated
// bicubically; each further octave adds detail at half the cell and weight.
Mat FractalNoise(Size size, double cell, int octaves, uint64_t seed)
{
    cv::RNG rng(seed);
    Mat sum(size, CV_32F, Scalar(0));
    double weight = 1.0;
    for (int o = 0; o < octaves; ++o) {
        // step is at least 2, so deep octaves still have cells.
        const int step = std::max(2, cvRound(cell));
        // Four spare cells leave room to crop step pixels in from the edge of the upscaled grid.
        // At 320 x 240 with cell 14, the 26 x 21 grid upscales to 364 x 294, and the crop at (14,
        // 14) fits.
        const int gw = size.width / step + 4, gh = size.height / step + 4;
        Mat grid(gh, gw, CV_32F);
        // One generator serves every octave, so each octave gets fresh values while the whole
        // field depends only on the seed.
        rng.fill(grid, cv::RNG::UNIFORM, 0.0, 1.0);
        Mat up;
        cv::resize(grid, up, Size(gw * step, gh * step), 0, 0, cv::INTER_CUBIC);
        sum += up(Rect(step, step, size.width, size.height)) * weight;
        weight *= 0.5;
        cell *= 0.5;
    }
    // Stretches the sum to exactly 0..1 however many octaves were added.
    cv::normalize(sum, sum, 0.0, 1.0, cv::NORM_MINMAX);
    return sum;
}

Mat Glow(Size size, Point2f centre, Size2f radii)
{
    Mat w(size, CV_32F);
    for (int r = 0; r < size.height; ++r) {
        float* p = w.ptr<float>(r);
        const double dy = (r - centre.y) / radii.height;
        for (int c = 0; c < size.width; ++c) {
            const double dx = (c - centre.x) / radii.width;
            // 1 at the centre, falling to exp(-2.5) ≈ 0.08 on the ellipse of the given radii.
            p[c] = static_cast<float>(std::exp(-2.5 * (dx * dx + dy * dy)));
        }
    }
    return w;
}

Mat VerticalRamp(Size size, const std::vector<std::pair<double, Scalar>>& stops)
{
    Mat img(size, CV_8UC3);
    for (int r = 0; r < size.height; ++r) {
        // t runs from 0 on the top row to 1 on the bottom. A one-row image uses t = 0.
        const double t = size.height > 1 ? r / double(size.height - 1) : 0.0;
        Scalar colour = stops.front().second;
        for (size_t i = 1; i < stops.size(); ++i) {
            // Stops must be in rising order. The first stop at or past t is blended with the one
            // before: for stops at 0, 0.5 and 1, t = 0.75 lands halfway between the last two. Rows
            // past the last stop keep its colour, and two stops at one position give the later
            // colour.
            if (t <= stops[i].first) {
                const double span = stops[i].first - stops[i - 1].first;
                const double u = span > 0 ? (t - stops[i - 1].first) / span : 1.0;
                colour = Mix(stops[i - 1].second, stops[i].second, Clamp01(u));
                break;
            }
            colour = stops[i].second;
        }
        img.row(r).setTo(colour);
    }
    return img;
}

void Vignette(Mat& img, double strength)
{
    Mat f(img.size(), CV_32F);
    const double cx = img.cols / 2.0, cy = img.rows / 2.0;
    for (int r = 0; r < img.rows; ++r)
        for (int c = 0; c < img.cols; ++c) {
            // dx and dy run -1..1 from the centre, so the sum over 2 is 0 there and 1 in the
            // corners. The factor falls from 1 to 1 - strength. Halfway out, 0.25^1.2 ≈ 0.19 of
            // the strength.
            const double dx = (c - cx) / cx, dy = (r - cy) / cy;
            f.at<float>(r, c) =
                static_cast<float>(1.0 - strength * std::pow((dx * dx + dy * dy) / 2.0, 1.2));
        }
    Shade(img, f);
}

void Grain(Mat& img, double sigma, uint64_t seed)
{
    cv::RNG rng(seed);
    Mat n(img.size(), CV_32F);
    // One value per pixel, added to all three channels, so the grain changes brightness, not hue.
    rng.fill(n, cv::RNG::NORMAL, 0.0, sigma);
    for (int r = 0; r < img.rows; ++r) {
        cv::Vec3b* px = img.ptr<cv::Vec3b>(r);
        const float* g = n.ptr<float>(r);
        for (int c = 0; c < img.cols; ++c)
            for (int k = 0; k < 3; ++k) px[c][k] = cv::saturate_cast<uchar>(px[c][k] + g[c]);
    }
}

// ---- text ---------------------------------------------------------------------

double ScaleForWidth(const std::string& text, int font, int thickness, int width)
{
    int baseline = 0;
    const Size unit = cv::getTextSize(text, font, 1.0, thickness, &baseline);
    // Measures at scale 1 and assumes the width grows in proportion to the scale.
    return width / double(unit.width);
}

Mat TextMask(Size size, const std::string& text, const TextStyle& s, int cx, int baselineRow)
{
    int baseline = 0;
    const Size t = cv::getTextSize(text, s.font, s.scale, s.thickness, &baseline);
    return MaskOf(size, [&](Mat& m) {
        // Centred on cx across. baselineRow is where the text's baseline lands.
        cv::putText(m, text, Point(cx - t.width / 2, baselineRow), s.font, s.scale, Scalar(255),
                    s.thickness, cv::LINE_AA);
    });
}

void DrawLettering(Mat& img, const Mat& mask, const Lettering& l, uint64_t seed)
{
    const Rect box = cv::boundingRect(mask);
    // Layers go back to front: a shadow of the grown letters moved 5 right and 6 down, then an
    // additive glow wider than the rim, then the rim. The fill and bevel later cover the inside.
    Paint(img, Blurred(Shifted(Dilated(mask, l.rimWidth), 5, 6), 4), Rgb(0, 0, 0), 0.75);
    AddLight(img, Blurred(Dilated(mask, l.rimWidth + 4), 9), l.glow, l.glowStrength);
    Paint(img, Dilated(mask, l.rimWidth), l.rim);

    Mat fill(img.size(), CV_8UC3, Scalar(0));
    // The ramp spans only the letters' bounding box, so the gradient runs from their top to their
    // bottom. The black outside is masked out by PaintPicture.
    VerticalRamp(box.size(), l.fill).copyTo(fill(box));
    if (l.wear > 0) {
        Mat n = FractalNoise(img.size(), 14, 3, seed);
        Mat f = 1.0 - l.wear * n;
        Shade(fill, f);
    }
    PaintPicture(img, mask, fill);

    // Bevel: the letters' upper edges catch the light, their lower edges fall dark.
    Mat upper, lower;
    // 8-bit subtraction stops at 0. upper keeps mask pixels whose pixel two rows above is empty,
    // the top edges. lower keeps those with an empty pixel two rows below, the bottom edges.
    cv::subtract(mask, Shifted(mask, 0, 2), upper);
    cv::subtract(mask, Shifted(mask, 0, -2), lower);
    Paint(img, upper, l.highlight, 0.7);
    Paint(img, lower, l.lowlight, 0.6);
}

}  // namespace pictures
