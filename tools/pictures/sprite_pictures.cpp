// The sprites, drawn on a supersampled canvas that keeps their edges clean
// against the see-through black.

#include "sprite_pictures.h"

#include "painting.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace pictures {

using cv::Mat;
using cv::Point;
using cv::Point2f;
using cv::Rect;
using cv::Scalar;
using cv::Size;
using cv::Size2f;

namespace {

// Sprites fly over the video on pure black, which the game treats as see-
// through. They are drawn four times larger and reduced with the coverage
// kept apart from the colour, so an edge pixel is either the object's own
// colour or exactly black: no dark fringe. Dark parts stay at grey 40 and
// above so nothing inside an object reads as a hole.
class SpriteCanvas {
public:
    SpriteCanvas(int width, int height)
        : size_(width, height),
          colour_(height * kSuper, width * kSuper, CV_8UC3, Scalar(0)),
          cover_(height * kSuper, width * kSuper, CV_8U, Scalar(0))
    {
    }

    // All coordinates are in final sprite pixels.
    void Poly(const std::vector<Point2f>& pts, const Scalar& colour)
    {
        Draw(colour, [&](Mat& m, const Scalar& c) { FillPoly(m, Up(pts), c); });
    }
    void Circle(Point2f c, float r, const Scalar& colour)
    {
        Draw(colour,
             [&](Mat& m, const Scalar& col) { Disc(m, c * float(kSuper), r * kSuper, col); });
    }
    void Ring(Point2f c, float r, float width, const Scalar& colour)
    {
        Draw(colour, [&](Mat& m, const Scalar& col) {
            Disc(m, c * float(kSuper), r * kSuper, col, std::max(1, cvRound(width * kSuper)));
        });
    }
    void Ellipse(Point2f c, Size2f axes, double angle, const Scalar& colour, double from = 0,
                 double to = 360)
    {
        Draw(colour, [&](Mat& m, const Scalar& col) {
            Oval(m, c * float(kSuper), axes * float(kSuper), angle, col, cv::FILLED, from, to);
        });
    }
    void Stroke(const std::vector<Point2f>& pts, float width, const Scalar& colour)
    {
        Draw(colour, [&](Mat& m, const Scalar& col) {
            PolyLine(m, Up(pts), false, col, std::max(1, cvRound(width * kSuper)));
        });
    }
    void Text(const std::string& text, Point2f centre, double scale, float width,
              const Scalar& colour)
    {
        int base = 0;
        const int thick = std::max(1, cvRound(width * kSuper));
        const Size t =
            cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale * kSuper, thick, &base);
        const Point org(cvRound(centre.x * kSuper) - t.width / 2,
                        cvRound(centre.y * kSuper) + t.height / 2);
        Draw(colour, [&](Mat& m, const Scalar& col) {
            cv::putText(m, text, org, cv::FONT_HERSHEY_SIMPLEX, scale * kSuper, col, thick,
                        cv::LINE_AA);
        });
    }

    // A round body lit from the upper left: discs shrinking towards the light.
    void Sphere(Point2f c, float r, const Scalar& dark, const Scalar& light)
    {
        const int steps = 12;
        for (int i = 0; i < steps; ++i) {
            const float t = i / float(steps);
            const float ri = r * (1 - 0.85f * t);
            const Point2f ci = c + Point2f(-1, -1) * (r - ri) * 0.55f;
            Circle(ci, ri, Mix(dark, light, std::pow(t, 0.8)));
        }
    }

    // A polygon shaded like a lying cylinder: brightest a third of the way
    // down its height, darkest at the bottom.
    void Shaded(const std::vector<Point2f>& pts, const Scalar& dark, const Scalar& light,
                float lightAt = 0.3f)
    {
        const std::vector<Point2f> up = Up(pts);
        Mat m(cover_.size(), CV_8U, Scalar(0));
        FillPoly(m, up, Scalar(255));
        const Rect box = cv::boundingRect(m) & Rect(0, 0, m.cols, m.rows);
        if (box.empty())
            return;
        for (int r = box.y; r < box.br().y; ++r) {
            const double t = (r - box.y + 0.5) / box.height;
            const double d = std::abs(t - lightAt) / std::max(lightAt, 1.0f - lightAt);
            const Scalar c = Mix(light, dark, std::pow(Clamp01(d), 0.9));
            for (int col = box.x; col < box.br().x; ++col) {
                const double a = m.at<uchar>(r, col) / 255.0;
                if (a <= 0)
                    continue;
                cv::Vec3b& px = colour_.at<cv::Vec3b>(r, col);
                for (int k = 0; k < 3; ++k)
                    px[k] = cv::saturate_cast<uchar>(px[k] * (1 - a) + c[k] * a);
                uchar& cov = cover_.at<uchar>(r, col);
                cov = cv::saturate_cast<uchar>(cov + (255 - cov) * a);
            }
        }
    }

    // Reduces to sprite size: colour divided by coverage where the object
    // covers at least half a pixel, pure black elsewhere.
    Mat Finish() const
    {
        Mat colour, cover;
        cv::resize(colour_, colour, size_, 0, 0, cv::INTER_AREA);
        cv::resize(cover_, cover, size_, 0, 0, cv::INTER_AREA);
        Mat out(size_, CV_8UC3, Scalar(0));
        for (int r = 0; r < size_.height; ++r)
            for (int c = 0; c < size_.width; ++c) {
                const int a = cover.at<uchar>(r, c);
                if (a < 128)
                    continue;
                cv::Vec3b px = colour.at<cv::Vec3b>(r, c);
                for (int k = 0; k < 3; ++k) px[k] = cv::saturate_cast<uchar>(px[k] * 255.0 / a);
                if (std::max({px[0], px[1], px[2]}) < kSpriteDarkest)
                    for (int k = 0; k < 3; ++k) px[k] = std::max<uchar>(px[k], kSpriteDarkest);
                out.at<cv::Vec3b>(r, c) = px;
            }
        return out;
    }

private:
    static constexpr int kSuper = 4;

    static std::vector<Point2f> Up(const std::vector<Point2f>& pts)
    {
        std::vector<Point2f> out;
        for (const Point2f& p : pts) out.push_back(p * float(kSuper));
        return out;
    }

    // Draws once in colour (blending over what is there; the black ground
    // makes the edges premultiplied) and once into the coverage.
    void Draw(const Scalar& colour, const std::function<void(Mat&, const Scalar&)>& draw)
    {
        draw(colour_, colour);
        draw(cover_, Scalar(255));
    }

    Size size_;
    Mat colour_, cover_;
};

}  // namespace

// The damaging five: metal, red and yellow; the long ones point left, the way
// sprites cross the screen.

Mat SpriteBomb()
{
    SpriteCanvas s(46, 44);
    s.Sphere({20, 26}, 16.5f, Rgb(45, 45, 55), Rgb(170, 172, 190));
    s.Poly({{27, 10}, {33, 6}, {38, 13}, {32, 17}}, Rgb(120, 110, 100));  // fuse cap
    s.Poly({{29, 9}, {33, 6}, {35, 9}, {31, 12}}, Rgb(190, 180, 160));
    s.Stroke({{35, 8}, {37, 5}, {40, 5}}, 1.6f, Rgb(200, 160, 100));
    s.Poly(StarPoints({41, 5}, 5.5f, 2.0f, 8), Rgb(255, 120, 20));  // the lit end
    s.Poly(StarPoints({41, 5}, 3.2f, 1.4f, 8, 22), Rgb(255, 240, 120));
    s.Ellipse({13, 19}, {4, 2.5f}, -40, Rgb(225, 228, 240));  // shine
    return s.Finish();
}

Mat SpriteMissile()
{
    SpriteCanvas s(60, 30);
    const Scalar finDark = Rgb(60, 64, 70), finLight = Rgb(150, 156, 166);
    s.Shaded({{44, 15}, {52, 2}, {58, 2}, {56, 15}}, finDark, finLight);  // tail fins
    s.Shaded({{44, 15}, {52, 28}, {58, 28}, {56, 15}}, finDark, finLight);
    s.Shaded({{12, 10}, {54, 10}, {54, 20}, {12, 20}}, Rgb(100, 104, 110),
             Rgb(232, 236, 240));  // body
    s.Shaded({{1, 15}, {4, 12}, {8, 10.5f}, {13, 10}, {13, 20}, {8, 19.5f}, {4, 18}},
             Rgb(120, 10, 10), Rgb(255, 80, 60));  // warhead
    s.Shaded({{15, 10}, {18, 10}, {18, 20}, {15, 20}}, Rgb(160, 120, 0),
             Rgb(255, 220, 60));                                          // band
    s.Shaded({{27, 15}, {31, 6}, {36, 6}, {37, 15}}, finDark, finLight);  // mid wings
    s.Shaded({{54, 11}, {57, 12}, {57, 18}, {54, 19}}, Rgb(60, 60, 60),
             Rgb(110, 110, 110));  // nozzle
    s.Poly({{57, 13}, {60, 15}, {57, 17}}, Rgb(255, 170, 40));
    return s.Finish();
}

Mat SpriteShell()
{
    SpriteCanvas s(58, 30);
    // Brass case at the back, olive projectile with a yellow band in front.
    s.Shaded({{30, 6}, {53, 6}, {53, 24}, {30, 24}}, Rgb(130, 85, 20), Rgb(255, 220, 120));
    s.Shaded({{52, 4.5f}, {56, 4.5f}, {56, 25.5f}, {52, 25.5f}}, Rgb(120, 80, 20),
             Rgb(240, 200, 100));
    s.Shaded({{15, 6.5f}, {31, 6.5f}, {31, 23.5f}, {15, 23.5f}}, Rgb(60, 70, 45),
             Rgb(150, 165, 110));
    std::vector<Point2f> nose;  // ogive: an arc from the body to the point
    for (int k = 0; k <= 10; ++k) {
        const double a = kPi / 2 * k / 10;
        nose.emplace_back(15.f - 12.f * float(std::sin(a)),
                          15.f - 8.5f * float(std::cos(a)) * float(std::cos(a * 0.45)));
    }
    for (int k = 10; k >= 0; --k) {
        const double a = kPi / 2 * k / 10;
        nose.emplace_back(15.f - 12.f * float(std::sin(a)),
                          15.f + 8.5f * float(std::cos(a)) * float(std::cos(a * 0.45)));
    }
    s.Shaded(nose, Rgb(60, 70, 45), Rgb(150, 165, 110));
    s.Shaded({{11, 8.7f}, {15, 7}, {15, 23}, {11, 21.3f}}, Rgb(170, 130, 0),
             Rgb(255, 225, 70));  // band
    s.Shaded({{27, 6}, {30, 6}, {30, 24}, {27, 24}}, Rgb(120, 50, 20),
             Rgb(240, 140, 90));  // driving band
    s.Shaded({{1, 14}, {4, 12.5f}, {4, 17.5f}, {1, 16}}, Rgb(120, 10, 10),
             Rgb(255, 70, 50));  // fuse
    return s.Finish();
}

Mat SpriteMine()
{
    SpriteCanvas s(46, 46);
    const Point2f c(23, 23);
    // Horns first, so the body covers their roots.
    for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4 + kPi / 8;
        const Point2f d(float(std::cos(a)), float(std::sin(a)));
        s.Stroke({c + d * 12.f, c + d * 19.f}, 3.0f, Rgb(120, 125, 120));
        s.Circle(c + d * 19.5f, 2.6f, Rgb(220, 40, 30));
        s.Circle(c + d * 19.0f - Point2f(0.6f, 0.6f), 1.0f, Rgb(255, 200, 120));
    }
    s.Sphere(c, 14.5f, Rgb(45, 55, 48), Rgb(150, 165, 150));
    s.Shaded({{8.5f, 21}, {37.5f, 21}, {37.5f, 25}, {8.5f, 25}}, Rgb(150, 20, 10),
             Rgb(255, 80, 50));  // red band
    s.Poly(StarPoints(c + Point2f(0, 0.5f), 3.5f, 1.6f, 6), Rgb(255, 220, 60));
    s.Ellipse({17, 15}, {3.5f, 2.0f}, -40, Rgb(210, 220, 210));
    return s.Finish();
}

Mat SpriteRocket()
{
    SpriteCanvas s(60, 34);
    // Flame from the nozzle, in three heats.
    s.Poly({{43, 11}, {52, 8}, {60, 17}, {52, 26}, {43, 23}}, Rgb(230, 60, 20));
    s.Poly({{43, 13}, {51, 11}, {57, 17}, {51, 23}, {43, 21}}, Rgb(255, 160, 30));
    s.Poly({{43, 15}, {49, 14}, {52, 17}, {49, 20}, {43, 19}}, Rgb(255, 245, 170));
    s.Shaded({{31, 10}, {40, 1}, {45, 1}, {44, 12}}, Rgb(160, 120, 0), Rgb(255, 225, 80));  // fins
    s.Shaded({{31, 24}, {40, 33}, {45, 33}, {44, 22}}, Rgb(160, 120, 0), Rgb(255, 225, 80));
    s.Shaded({{12, 10}, {42, 10}, {42, 24}, {12, 24}}, Rgb(120, 10, 12), Rgb(255, 90, 70));  // body
    s.Shaded({{20, 10}, {24, 10}, {24, 24}, {20, 24}}, Rgb(150, 150, 150),
             Rgb(250, 250, 250));  // stripes
    s.Shaded({{30, 10}, {33, 10}, {33, 24}, {30, 24}}, Rgb(150, 150, 150), Rgb(250, 250, 250));
    s.Shaded({{1, 17}, {5, 13}, {12, 10}, {12, 24}, {5, 21}}, Rgb(160, 120, 0),
             Rgb(255, 230, 90));  // nose
    s.Shaded({{42, 12}, {45, 12.5f}, {45, 21.5f}, {42, 22}}, Rgb(60, 60, 60),
             Rgb(130, 130, 130));  // nozzle
    return s.Finish();
}

// The things the player should spare.

Mat SpriteCivilian()
{
    SpriteCanvas s(30, 50);
    const Scalar skin = Rgb(240, 192, 150), shirt = Rgb(80, 160, 235), trousers = Rgb(70, 70, 130);
    // Arms thrown up in alarm.
    s.Stroke({{10, 17}, {6, 11}, {4, 4}}, 3.2f, shirt);
    s.Stroke({{20, 17}, {24, 11}, {26, 4}}, 3.2f, shirt);
    s.Circle({4, 3.5f}, 2.0f, skin);
    s.Circle({26, 3.5f}, 2.0f, skin);
    // Legs, shoes, body, head.
    s.Stroke({{13, 30}, {11, 38}, {10, 45}}, 4.2f, trousers);
    s.Stroke({{17, 30}, {19, 38}, {20, 45}}, 4.2f, trousers);
    s.Ellipse({9, 46.5f}, {3.0f, 1.6f}, 0, Rgb(90, 60, 40));
    s.Ellipse({21, 46.5f}, {3.0f, 1.6f}, 0, Rgb(90, 60, 40));
    s.Shaded({{9, 15}, {21, 15}, {20, 31}, {10, 31}}, Rgb(50, 110, 180), Rgb(140, 200, 255), 0.4f);
    s.Poly({{13, 15}, {17, 15}, {15, 18}}, skin);  // open collar
    s.Circle({15, 9}, 5.2f, skin);
    s.Ellipse({15, 7.2f}, {5.4f, 3.6f}, 0, Rgb(110, 65, 30), 180, 360);  // hair
    s.Circle({13.2f, 9.4f}, 0.7f, Rgb(60, 40, 40));
    s.Circle({16.8f, 9.4f}, 0.7f, Rgb(60, 40, 40));
    s.Ellipse({15, 12}, {1.0f, 1.3f}, 0, Rgb(150, 60, 50));  // mouth open in fright
    return s.Finish();
}

Mat SpriteOilField()
{
    SpriteCanvas s(58, 50);
    const Scalar steel = Rgb(200, 90, 40), brace = Rgb(240, 150, 80);
    // Sand under everything.
    s.Shaded({{0, 45}, {58, 45}, {58, 50}, {0, 50}}, Rgb(140, 100, 50), Rgb(220, 180, 110));
    // Derrick: a lattice tower with a crown block and a little flag.
    s.Stroke({{4, 45}, {14, 5}}, 2.0f, steel);
    s.Stroke({{26, 45}, {16, 5}}, 2.0f, steel);
    for (int k = 0; k < 4; ++k) {
        const float y0 = 45 - k * 10.f, y1 = y0 - 10;
        const float l0 = 4 + (45 - y0) / 4, r0 = 26 - (45 - y0) / 4;
        const float l1 = 4 + (45 - y1) / 4, r1 = 26 - (45 - y1) / 4;
        s.Stroke({{l0, y0}, {r1, y1}}, 0.9f, brace);
        s.Stroke({{r0, y0}, {l1, y1}}, 0.9f, brace);
        s.Stroke({{l1, y1}, {r1, y1}}, 1.0f, brace);
    }
    s.Poly({{12, 3}, {18, 3}, {18, 6}, {12, 6}}, Rgb(170, 170, 170));
    s.Stroke({{15, 3}, {15, 0.5f}}, 0.8f, Rgb(170, 170, 170));
    s.Poly({{15, 0.5f}, {20, 1.5f}, {15, 2.8f}}, Rgb(230, 40, 30));
    // Pump jack: skid, post, walking beam with the horse head, crank weight.
    s.Shaded({{29, 42}, {57, 42}, {57, 45}, {29, 45}}, Rgb(80, 80, 90), Rgb(160, 160, 170));
    s.Stroke({{40, 42}, {44, 22}}, 2.0f, Rgb(150, 150, 165));
    s.Stroke({{48, 42}, {44, 22}}, 2.0f, Rgb(150, 150, 165));
    s.Stroke({{30, 26}, {52, 19}}, 3.0f, Rgb(240, 200, 40));
    s.Poly({{50, 16}, {55, 15}, {57, 20}, {56, 27}, {53, 26}, {53, 21}}, Rgb(240, 200, 40));
    s.Stroke({{55.5f, 26}, {55.5f, 42}}, 0.9f, Rgb(200, 200, 210));
    s.Stroke({{31, 26}, {33, 36}}, 1.4f, Rgb(150, 150, 165));
    s.Ellipse({33, 37}, {5, 4}, 0, Rgb(210, 50, 40));
    s.Circle({44, 22}, 1.3f, Rgb(80, 80, 90));
    return s.Finish();
}

Mat SpriteHouse()
{
    SpriteCanvas s(54, 48);
    s.Shaded({{0, 44}, {54, 44}, {54, 48}, {0, 48}}, Rgb(40, 110, 40), Rgb(110, 200, 90));  // lawn
    s.Poly({{36, 6}, {42, 6}, {42, 16}, {36, 16}}, Rgb(150, 70, 50));    // chimney
    s.Poly({{8, 22}, {46, 22}, {46, 45}, {8, 45}}, Rgb(240, 225, 185));  // walls
    s.Poly({{8, 22}, {12, 22}, {12, 45}, {8, 45}}, Rgb(200, 180, 140));
    s.Shaded({{2, 24}, {27, 4}, {52, 24}}, Rgb(130, 25, 20), Rgb(230, 70, 50), 0.2f);  // roof
    s.Poly({{2, 24}, {52, 24}, {52, 26}, {2, 26}}, Rgb(110, 30, 25));
    s.Poly({{22, 31}, {30, 31}, {30, 45}, {22, 45}}, Rgb(140, 80, 40));  // door
    s.Circle({28.5f, 38.5f}, 0.8f, Rgb(250, 210, 80));
    for (float x : {11.5f, 34.5f}) {  // lit windows with crossbars
        s.Poly({{x, 29}, {x + 8, 29}, {x + 8, 37}, {x, 37}}, Rgb(250, 250, 245));
        s.Poly({{x + 1, 30}, {x + 7, 30}, {x + 7, 36}, {x + 1, 36}}, Rgb(255, 215, 90));
        s.Stroke({{x + 4, 30}, {x + 4, 36}}, 0.8f, Rgb(250, 250, 245));
        s.Stroke({{x + 1, 33}, {x + 7, 33}}, 0.8f, Rgb(250, 250, 245));
    }
    s.Poly({{24, 13}, {30, 13}, {30, 18}, {24, 18}}, Rgb(250, 250, 245));  // attic window
    s.Poly({{25, 14}, {29, 14}, {29, 17}, {25, 17}}, Rgb(255, 215, 90));
    s.Circle({5, 42}, 4, Rgb(60, 150, 50));  // shrubs
    s.Circle({49, 42}, 4, Rgb(60, 150, 50));
    s.Circle({4, 40.5f}, 1.5f, Rgb(120, 210, 100));
    s.Circle({48, 40.5f}, 1.5f, Rgb(120, 210, 100));
    return s.Finish();
}

namespace {

// One wad of notes, seen from the front and a little above, with its band.
void DollarWad(SpriteCanvas& s, Point2f at, float w, float h)
{
    const Scalar note = Rgb(120, 180, 110), edge = Rgb(210, 235, 200), ink = Rgb(40, 100, 50);
    s.Poly({at + Point2f(0, 4), at + Point2f(w, 4), at + Point2f(w, h), at + Point2f(0, h)},
           Rgb(190, 215, 180));
    for (float y = at.y + 5.5f; y < at.y + h; y += 1.6f)  // page edges
        s.Stroke({{at.x + 0.5f, y}, {at.x + w - 0.5f, y}}, 0.5f, Rgb(110, 160, 100));
    s.Poly({at, at + Point2f(w, 0), at + Point2f(w, 4.5f), at + Point2f(0, 4.5f)}, edge);
    s.Poly({at + Point2f(1, 0.6f), at + Point2f(w - 1, 0.6f), at + Point2f(w - 1, 4),
            at + Point2f(1, 4)},
           note);
    s.Poly({at + Point2f(w * 0.42f, -0.5f), at + Point2f(w * 0.58f, -0.5f),
            at + Point2f(w * 0.58f, h + 0.5f), at + Point2f(w * 0.42f, h + 0.5f)},
           Rgb(245, 235, 200));  // paper band
    s.Text("$", at + Point2f(w * 0.5f, h * 0.55f + 1), 0.36, 1.2f, ink);
}

}  // namespace

Mat SpriteDollars()
{
    SpriteCanvas s(56, 40);
    DollarWad(s, {14, 3}, 30, 16);
    DollarWad(s, {3, 16}, 30, 16);
    DollarWad(s, {23, 20}, 30, 17);
    return s.Finish();
}

Mat SpriteStar()
{
    SpriteCanvas s(46, 46);
    const Point2f c(23, 24);
    const std::vector<Point2f> pts = StarPoints(c, 21.5f, 9.0f);
    s.Poly(pts, Rgb(200, 110, 10));
    // Facets: each point has a lit and a shaded half, so the star looks cut.
    const std::vector<Point2f> inner = StarPoints(c, 19.5f, 8.0f);
    for (size_t i = 0; i < inner.size(); ++i) {
        const Point2f a = inner[i], b = inner[(i + 1) % inner.size()];
        const double lit =
            0.5 + 0.5 * std::cos(std::atan2((a.y + b.y) / 2 - c.y, (a.x + b.x) / 2 - c.x) + 2.2);
        s.Poly({c, a, b}, Mix(Rgb(235, 150, 20), Rgb(255, 245, 150), lit));
    }
    s.Poly(StarPoints({40, 7}, 4, 1, 4), Rgb(255, 255, 220));  // sparkles
    s.Poly(StarPoints({6, 40}, 3, 0.8f, 4), Rgb(255, 255, 220));
    return s.Finish();
}

Mat SpriteExplosion()
{
    SpriteCanvas s(50, 50);
    cv::RNG rng(501);
    const Point2f c(25, 25);
    auto burst = [&](float outer, float inner, int spikes, const Scalar& colour) {
        std::vector<Point2f> pts;
        for (int i = 0; i < 2 * spikes; ++i) {
            const double a = i * kPi / spikes + rng.uniform(-0.12, 0.12);
            const float r = (i % 2 == 0 ? outer : inner) * rng.uniform(0.8f, 1.05f);
            pts.emplace_back(c.x + r * float(std::cos(a)), c.y + r * float(std::sin(a)));
        }
        s.Poly(pts, colour);
    };
    for (int k = 0; k < 5; ++k) {  // flying bits
        const double a = rng.uniform(0.0, 2 * kPi);
        const float r = rng.uniform(19.f, 23.f);
        s.Circle(c + Point2f(r * float(std::cos(a)), r * float(std::sin(a))),
                 rng.uniform(1.0f, 1.6f), Rgb(255, 150, 40));
    }
    burst(24, 13, 11, Rgb(200, 30, 15));
    burst(18, 10, 9, Rgb(250, 110, 20));
    burst(12, 7, 8, Rgb(255, 210, 50));
    s.Circle(c, 5, Rgb(255, 250, 210));
    return s.Finish();
}

}  // namespace pictures
