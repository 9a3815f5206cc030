#include "shell/program_icon.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace {

// Drawn at four times the size and scaled down, which smooths every edge.
constexpr int kOversample = 4;

const cv::Scalar kScene(58, 30, 34, 255);  // dark violet, BGRA
const cv::Scalar kFloor(88, 46, 52, 255);
const cv::Scalar kPlayer(46, 157, 255, 255);  // orange
const cv::Scalar kStar(60, 230, 255, 255);    // yellow
const cv::Scalar kGlow(120, 240, 255, 255);

// The scene's corners are rounded by this much, and the floor is its lowest
// fifth, in hundredths of the icon's side.
constexpr int kCorner = 18;
constexpr int kFloorTop = 80;

void RoundedSquare(cv::Mat& icon, int side)
{
    const int r = side * kCorner / 100;
    const cv::Scalar c = kScene;
    cv::rectangle(icon, cv::Rect(r, 0, side - 2 * r, side), c, cv::FILLED);
    cv::rectangle(icon, cv::Rect(0, r, side, side - 2 * r), c, cv::FILLED);
    for (cv::Point centre : {cv::Point(r, r), cv::Point(side - r - 1, r),
                             cv::Point(r, side - r - 1), cv::Point(side - r - 1, side - r - 1)})
        cv::circle(icon, centre, r, c, cv::FILLED, cv::LINE_AA);
    // The floor the player stands on, kept inside the rounded corners.
    cv::Mat floor = icon(cv::Rect(0, side * kFloorTop / 100, side, side - side * kFloorTop / 100));
    cv::Mat mask;
    cv::extractChannel(floor, mask, 3);
    floor.setTo(kFloor, mask);
}

// The star's ten corners and its glow, in hundredths of the icon's side.
const cv::Point2f kStarCentre(74, 24);
constexpr float kStarOuter = 15, kStarInner = 6.5f, kGlowRadius = kStarOuter * 0.55f;

std::vector<cv::Point2f> StarCorners()
{
    std::vector<cv::Point2f> corners;
    for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(-CV_PI / 2 + i * CV_PI / 5);
        const float r = (i % 2 == 0) ? kStarOuter : kStarInner;
        corners.emplace_back(kStarCentre.x + r * std::cos(a), kStarCentre.y + r * std::sin(a));
    }
    return corners;
}

void Star(cv::Mat& icon, int side)
{
    std::vector<cv::Point> points;
    for (const cv::Point2f& p : StarCorners())
        points.emplace_back(cvRound(p.x * side / 100), cvRound(p.y * side / 100));
    cv::circle(icon,
               cv::Point(cvRound(kStarCentre.x * side / 100), cvRound(kStarCentre.y * side / 100)),
               cvRound(kGlowRadius * side / 100), kGlow, cv::FILLED, cv::LINE_AA);
    cv::fillPoly(icon, std::vector<std::vector<cv::Point>>{points}, kStar, cv::LINE_AA);
}

// The player: head, then body with both arms raised in a Y, legs apart, in
// hundredths of the icon's side.
const cv::Point kHead(40, 30);
constexpr int kHeadRadius = 8;
const cv::Point2f kBody[] = {
    {33, 40}, {47, 40},                      // shoulders
    {60, 20}, {67, 24}, {51, 47},            // right arm up
    {50, 62}, {58, 84}, {50, 86},            // right leg
    {40, 66}, {30, 86}, {22, 84},            // left leg
    {30, 62}, {29, 47}, {13, 24}, {20, 20},  // left arm up
};

void Player(cv::Mat& icon, int side)
{
    cv::circle(icon, kHead * side / 100, side * kHeadRadius / 100, kPlayer, cv::FILLED,
               cv::LINE_AA);
    std::vector<cv::Point> body;
    for (const cv::Point2f& p : kBody)
        body.emplace_back(cvRound(p.x * side / 100.0f), cvRound(p.y * side / 100.0f));
    cv::fillPoly(icon, std::vector<std::vector<cv::Point>>{body}, kPlayer, cv::LINE_AA);
}

// "#rrggbb" of a BGRA colour.
std::string Hex(const cv::Scalar& bgra)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(bgra[2]),
                  static_cast<int>(bgra[1]), static_cast<int>(bgra[0]));
    return text;
}

std::string Points(const std::vector<cv::Point2f>& points)
{
    std::string text;
    char one[32];
    for (const cv::Point2f& p : points) {
        std::snprintf(one, sizeof one, "%s%g,%g", text.empty() ? "" : " ", p.x, p.y);
        text += one;
    }
    return text;
}

}  // namespace

cv::Mat DrawProgramIcon(int size)
{
    const int side = size * kOversample;
    cv::Mat big(side, side, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    RoundedSquare(big, side);
    Star(big, side);
    Player(big, side);
    cv::Mat icon;
    cv::resize(big, icon, cv::Size(size, size), 0, 0, cv::INTER_AREA);
    return icon;
}

GdkPixbuf* ProgramIconPixbuf(int size)
{
    cv::Mat bgra = DrawProgramIcon(size);
    cv::Mat rgba;
    cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < size; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * stride, rgba.ptr(y),
                    static_cast<std::size_t>(size) * 4);
    return pixbuf;
}

std::string ProgramIconSvg()
{
    const std::vector<cv::Point2f> body(std::begin(kBody), std::end(kBody));
    char text[4096];
    std::snprintf(
        text, sizeof text,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 100 100\">\n"
        "  <clipPath id=\"scene\"><rect width=\"100\" height=\"100\" rx=\"%d\"/></clipPath>\n"
        "  <g clip-path=\"url(#scene)\">\n"
        "    <rect width=\"100\" height=\"100\" fill=\"%s\"/>\n"
        "    <rect y=\"%d\" width=\"100\" height=\"%d\" fill=\"%s\"/>\n"
        "  </g>\n"
        "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n"
        "  <polygon points=\"%s\" fill=\"%s\"/>\n"
        "  <circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"%s\"/>\n"
        "  <polygon points=\"%s\" fill=\"%s\"/>\n"
        "</svg>\n",
        kCorner, Hex(kScene).c_str(), kFloorTop, 100 - kFloorTop, Hex(kFloor).c_str(),
        kStarCentre.x, kStarCentre.y, kGlowRadius, Hex(kGlow).c_str(),
        Points(StarCorners()).c_str(), Hex(kStar).c_str(), kHead.x, kHead.y, kHeadRadius,
        Hex(kPlayer).c_str(), Points(body).c_str(), Hex(kPlayer).c_str());
    return text;
}
