/*
 * Tests LoadPicture. Every shipped image must match cv::imread pixel for pixel, and match its
 * both-axes flip when the turn flag is set. Anything else stored under a picture's name must give
 * an empty matrix: nothing, an empty file, garbage, a truncated PNG, a folder or a FIFO. Two
 * helpers write raw bytes to disk and encode a solid-colour PNG in memory.
 */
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
    // Binary mode keeps the bytes exactly as given. The temporary stream flushes and closes at the
    // end of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Png(int width, int height)
{
    std::vector<unsigned char> bytes;
    // cv::Mat takes rows then columns, so Png(7, 5) is 7 wide and 5 tall, matching cv::Size(7, 5)
    // below.
    cv::imencode(".png", cv::Mat(height, width, CV_8UC3, cv::Scalar(10, 20, 30)), bytes);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Every shipped picture reads as OpenCV's own codecs read it, pixel for
// pixel, and turned by half a turn when asked.
TEST(Pictures, ShippedPicturesDecodeAsOpenCVDoes)
{
    ScratchDirectory dir;
    // The test relies on LoadPicture finding names under images/ in the working directory, here
    // the scratch directory.
    std::filesystem::create_directory_symlink(ORVEX_ASSET_DIR "/images", "images");
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator("images")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const cv::Mat expected = cv::imread(entry.path().string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(expected.empty());
        const cv::Mat upright = LoadPicture(name, false);
        ASSERT_EQ(upright.size(), expected.size());
        ASSERT_EQ(upright.type(), CV_8UC3);
        EXPECT_EQ(cv::norm(upright, expected, cv::NORM_INF), 0);
        cv::Mat turned;
        // Flip code -1 mirrors both axes, a half turn.
        cv::flip(expected, turned, -1);
        EXPECT_EQ(cv::norm(LoadPicture(name, true), turned, cv::NORM_INF), 0);
        ++checked;
    }
    // Stops an empty or wrongly linked folder from passing with no pictures checked.
    EXPECT_GT(checked, 20);
}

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
        // Clears whatever the last case left, including a folder or FIFO, so each case starts from
        // nothing.
        std::filesystem::remove_all("images/p.png");
        c.make();
        const cv::Mat picture = LoadPicture("p.png", true);
        EXPECT_EQ(!picture.empty(), c.loads);
        if (c.loads) {
            EXPECT_EQ(picture.size(), cv::Size(7, 5));
            // The picture is one solid colour, so turning it leaves pixel (0, 0) unchanged.
            EXPECT_EQ(picture.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
        }
    }
}
