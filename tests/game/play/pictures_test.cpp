#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>

#include "game_fixture.h"
#include "play/pictures.h"

namespace {

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Png(int width, int height)
{
    std::vector<unsigned char> bytes;
    cv::imencode(".png", cv::Mat(height, width, CV_8UC3, cv::Scalar(10, 20, 30)), bytes);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Whatever stands under a picture's name, the game gets a picture or an
// empty one, at once: a FIFO is never waited on, damage never throws.
TEST(Pictures, OnlyRegularFilesThatDecodeGiveAPicture)
{
    ScratchDirectory dir;
    std::filesystem::create_directory("images");
    const std::string png = Png(7, 5);
    struct Case {
        const char* what;
        std::function<void()> make;
        bool loads;
    } cases[] = {
        {"picture", [&] { WriteAll("images/p.png", png); }, true},
        {"missing", [] {}, false},
        {"empty", [] { WriteAll("images/p.png", ""); }, false},
        {"garbage", [] { WriteAll("images/p.png", "not a picture at all"); }, false},
        {"cut short", [&] { WriteAll("images/p.png", png.substr(0, png.size() / 2)); }, false},
        {"folder", [] { std::filesystem::create_directory("images/p.png"); }, false},
        {"fifo", [] { ASSERT_EQ(mkfifo("images/p.png", 0600), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("images/p.png");
        c.make();
        const cv::Mat picture = LoadPicture("p.png", true);
        EXPECT_EQ(!picture.empty(), c.loads);
        if (c.loads) {
            EXPECT_EQ(picture.size(), cv::Size(7, 5));
            EXPECT_EQ(picture.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
        }
    }
}
