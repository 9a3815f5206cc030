// The snapshot filter without its dialog: the file it writes (headers, pixels,
// padded rows), decoded as other programs decode it, and when it writes one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <string>
#include <vector>

#include "capture_internal.h"
#include "file_rights.h"

namespace fs = std::filesystem;

namespace {

class Snapshot : public CSaveBitmapFilter {
public:
    using CSaveBitmapFilter::Transform;
};

// The working folder is a fresh folder for each test.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orvex-snapshot-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~ScratchFolder()
    {
        fs::current_path(previous_);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(path_);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_, previous_;
};

std::vector<unsigned char> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Get32(const std::vector<unsigned char>& b, int at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Get16(const std::vector<unsigned char>& b, int at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A frame as the library hands it over: bottom-up BGR rows of widthStep
// bytes. Every pixel differs from its neighbours; the picture's top row (the
// last row in memory) is pure red, its bottom row (the first) pure blue. The
// padding holds 0xEE, which must not reach the file.
std::vector<unsigned char> TestFrame(int width, int height)
{
    const int step = (3 * width + 3) & ~3;
    std::vector<unsigned char> frame(static_cast<std::size_t>(step) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &frame[y * step + 3 * x];
            p[0] = static_cast<unsigned char>(x * 7 + y);
            p[1] = static_cast<unsigned char>(x + y * 3);
            p[2] = static_cast<unsigned char>(x ^ y);
            if (y == 0) {
                p[0] = 255, p[1] = 0, p[2] = 0;
            } else if (y == height - 1) {
                p[0] = 0, p[1] = 0, p[2] = 255;
            }
        }
    return frame;
}

struct SizeCase {
    int width, height;
    std::uint32_t fileSize;
};

class SnapshotFileTest : public ::testing::TestWithParam<SizeCase> {};

}  // namespace

// Rows whose 3 * width bytes are not a multiple of 4 (350, 349, 5 pixels) are
// written padded, so the file is a valid BMP whose size counts the padding.
INSTANTIATE_TEST_SUITE_P(Sizes, SnapshotFileTest,
                         ::testing::Values(SizeCase{352, 288, 304182},
                                           SizeCase{350, 288, 54 + 1052 * 288},
                                           SizeCase{349, 7, 54 + 1048 * 7},
                                           SizeCase{640, 480, 54 + 640 * 480 * 3},
                                           SizeCase{5, 3, 54 + 16 * 3}));

TEST_P(SnapshotFileTest, WritesTheFrameAsAnUprightBmpAndLeavesItUnchanged)
{
    const auto [width, height, fileSize] = GetParam();
    ScratchFolder scratch;
    orvexSetImageGeometry(width, height);
    const int step = (3 * width + 3) & ~3;
    std::vector<unsigned char> frame = TestFrame(width, height);
    const std::vector<unsigned char> original = frame;

    Snapshot filter;
    filter.SaveBitmap();
    filter.Transform(frame.data());
    EXPECT_EQ(frame, original);

    const std::vector<unsigned char> file = ReadFile("capture.bmp");
    ASSERT_EQ(file.size(), fileSize);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    const std::vector<std::pair<int, std::uint32_t>> fields32 = {{2, fileSize},
                                                                 {6, 0},
                                                                 {10, 54},
                                                                 {14, 40},
                                                                 {18, std::uint32_t(width)},
                                                                 {22, std::uint32_t(height)},
                                                                 {30, 0},
                                                                 {34, 0},
                                                                 {38, 0},
                                                                 {42, 0},
                                                                 {46, 0},
                                                                 {50, 0}};
    for (auto [at, value] : fields32) EXPECT_EQ(Get32(file, at), value) << "offset " << at;
    EXPECT_EQ(Get16(file, 26), 1);   // planes
    EXPECT_EQ(Get16(file, 28), 24);  // bits per pixel
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = &file[54 + y * step];
        ASSERT_TRUE(std::equal(row, row + 3 * width, &original[y * step])) << "row " << y;
        for (int pad = 3 * width; pad < step; ++pad) ASSERT_EQ(row[pad], 0) << "row " << y;
    }

    // Decoded, the picture reads top-down: its first row is the frame's last.
    cv::Mat decoded = cv::imread("capture.bmp", cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(decoded.empty());
    ASSERT_EQ(decoded.type(), CV_8UC3);
    ASSERT_EQ(decoded.cols, width);
    ASSERT_EQ(decoded.rows, height);
    EXPECT_EQ(decoded.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));  // red at the top
    EXPECT_EQ(decoded.at<cv::Vec3b>(height - 1, width - 1), cv::Vec3b(255, 0, 0));
    for (int r = 0; r < height; ++r)
        ASSERT_EQ(std::memcmp(decoded.ptr(r), &original[(height - 1 - r) * step], 3 * width), 0)
            << "decoded row " << r;
}

TEST(SnapshotTest, WritesOnlyWhenAskedOncePerRequestAndReplacesTheFile)
{
    ScratchFolder scratch;
    orvexSetImageGeometry(16, 4);
    std::vector<unsigned char> frame = TestFrame(16, 4);
    Snapshot filter;

    filter.Transform(frame.data());
    EXPECT_FALSE(fs::exists("capture.bmp"));

    // Three requests before a frame: one file, and nothing on later frames.
    for (int i = 0; i < 3; ++i) filter.SaveBitmap();
    filter.Transform(frame.data());
    ASSERT_TRUE(fs::exists("capture.bmp"));
    fs::remove("capture.bmp");
    filter.Transform(frame.data());
    EXPECT_FALSE(fs::exists("capture.bmp"));

    // A longer file in the way is replaced whole, not overwritten in part.
    {
        std::ofstream junk("capture.bmp", std::ios::binary);
        junk << std::string(10000, 'x');
    }
    filter.SaveBitmap();
    filter.Transform(frame.data());
    EXPECT_EQ(fs::file_size("capture.bmp"), 54u + 48 * 4);
    EXPECT_EQ(ReadFile("capture.bmp")[0], 'B');
}

TEST(SnapshotTest, ADisabledFilterOnTheStackWritesOnceEnabled)
{
    ScratchFolder scratch;
    orvexSetImageGeometry(16, 4);
    std::vector<unsigned char> frame = TestFrame(16, 4);
    while (orvexGetFilterCount() > 0) orvexPopFilter();
    Snapshot filter;
    orvexPushFilter(&filter);

    filter.SetEnable(0);
    filter.SaveBitmap();
    for (int i = 0; i < 3; ++i) orvexDispatchFrame(frame.data());
    EXPECT_FALSE(fs::exists("capture.bmp"));

    filter.SetEnable(1);
    orvexDispatchFrame(frame.data());
    EXPECT_TRUE(fs::exists("capture.bmp"));
    orvexPopFilter();
}

// A folder that cannot be written, a missing folder, a name taken by a folder
// or by a FIFO without a reader (which must not hold the frame up): no file,
// no message, and the request is gone.
TEST(SnapshotTest, AFileThatCannotBeWrittenIsGivenUpSilently)
{
    std::vector<std::string> boxes;
    SetErrorBoxHook([&](const char* caption, const char* text) {
        boxes.push_back(std::string(caption) + "|" + text);
        return IDOK;
    });
    orvexSetImageGeometry(16, 4);
    std::vector<unsigned char> frame = TestFrame(16, 4);

    enum Obstacle { kReadOnlyFolder, kFolderNamed, kFifoNamed };
    for (Obstacle obstacle : {kReadOnlyFolder, kFolderNamed, kFifoNamed}) {
        SCOPED_TRACE(obstacle);
        ScratchFolder scratch;
        if (obstacle == kReadOnlyFolder)
            fs::permissions(scratch.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
        else if (obstacle == kFolderNamed)
            fs::create_directory("capture.bmp");
        else
            ASSERT_EQ(mkfifo("capture.bmp", 0644), 0);

        Snapshot filter;
        filter.SaveBitmap();
        {
            std::optional<WithoutFileOverride> user;
            if (obstacle == kReadOnlyFolder)
                user.emplace();
            filter.Transform(frame.data());
        }
        EXPECT_FALSE(fs::is_regular_file("capture.bmp"));

        // Once the way is clear, later frames do not try again.
        fs::permissions(scratch.Path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove("capture.bmp");
        for (int i = 0; i < 3; ++i) filter.Transform(frame.data());
        EXPECT_FALSE(fs::exists("capture.bmp"));
    }
    EXPECT_TRUE(boxes.empty());
    SetErrorBoxHook({});
}

TEST(SnapshotTest, CopiesCarryTheRequestAndTheEnabledFlag)
{
    ScratchFolder scratch;
    orvexSetImageGeometry(16, 4);
    std::vector<unsigned char> frame = TestFrame(16, 4);
    Snapshot asked;
    asked.SaveBitmap();
    asked.SetEnable(0);

    CSaveBitmapFilter copied(asked);
    EXPECT_EQ(copied.IsEnabled(), 0);
    Snapshot assigned;
    static_cast<CSaveBitmapFilter&>(assigned) = copied;
    EXPECT_EQ(assigned.IsEnabled(), 0);
    assigned.Transform(frame.data());
    EXPECT_TRUE(fs::exists("capture.bmp"));
}

// The name handed out whole, cut to a short buffer, and nothing for a buffer
// that cannot hold it.
TEST(SnapshotTest, GetFileNameCopiesTheCurrentName)
{
    CSaveBitmapFilter filter;
    char name[CSaveBitmapFilter::kMaxFileName + 1];
    EXPECT_EQ(filter.GetFileName(name, sizeof name), 11);
    EXPECT_STREQ(name, "capture.bmp");
    char shortName[5];
    EXPECT_EQ(filter.GetFileName(shortName, sizeof shortName), 4);
    EXPECT_STREQ(shortName, "capt");
    EXPECT_EQ(filter.GetFileName(nullptr, 8), -1);
    EXPECT_EQ(filter.GetFileName(name, 0), -1);
}
