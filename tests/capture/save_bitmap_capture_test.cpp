// The snapshot filter on a running capture graph: a virtual device showing
// the SMPTE test picture (bars from white on the left in its top rows, a dark
// block at the bottom left), a snapshot asked for while frames flow, and the
// file decoded as other programs decode it. With ORVEX_SCREENSHOTS naming a
// folder, each snapshot is also saved there as a PNG.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "capture_graph.h"
#include "capture_internal.h"
#include "sources.h"
#include "temp_registry.h"

namespace fs = std::filesystem;

namespace {

// Keeps a copy of the frame it wrote to the file.
class WatchedSnapshot : public CSaveBitmapFilter {
public:
    std::atomic<bool> written{false};
    std::mutex lock;
    std::vector<unsigned char> frame;

protected:
    void Transform(unsigned char* data) override
    {
        const bool asked = m_bSaveRequested.load() != 0;
        CSaveBitmapFilter::Transform(data);
        if (asked && m_bSaveRequested.load() == 0 && !written) {
            std::lock_guard guard(lock);
            frame.assign(data, data + std::size_t(OrvexFilterAccess::WidthStep()) *
                                          OrvexFilterAccess::Height());
            written = true;
        }
    }
};

class SnapshotCaptureTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        registry_ = std::make_unique<TempRegistry>();
        ASSERT_EQ(CallRegistration(registry_->CopyModule(PROXY_MODULE, "OrvexProxy.ax"), true),
                  S_OK);
        previous_ = fs::current_path();
        fs::current_path(registry_->Folder());
        setenv("ORVEX_REAL_DEVICES", "0", 1);
        SetErrorBoxHook([](const char* caption, const char* text) {
            ADD_FAILURE() << caption << ": " << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;  // a new load of the library, as far as the tests go
        SetErrorBoxHook({});
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        fs::current_path(previous_);
    }

    std::unique_ptr<TempRegistry> registry_;
    fs::path previous_;
    char window_ = 0;
    WatchedSnapshot snapshot;  // outlives the stack that points at it
};

}  // namespace

// 352 x 288 from the library's table, and 350 x 288 from a device that offers
// nothing else, asked for at that size, whose rows of 1050 bytes are padded
// to 1052.
INSTANTIATE_TEST_SUITE_P(Sizes, SnapshotCaptureTest, ::testing::Values("352x288", "350x288"));

TEST_P(SnapshotCaptureTest, TheSnapshotIsTheFrameUpright)
{
    const std::string size = GetParam();
    const int width = std::stoi(size), height = 288;
    const fs::path devices = registry_->Folder() / "devices";
    std::ofstream(devices) << "name=Bars; kind=pattern; pattern=smpte; sizes=" << size << "\n";
    setenv("ORVEX_VIRTUAL_DEVICES", devices.c_str(), 1);
    orvexEnumerateSources();
    // Asked for at its own size, the odd one is taken as it is.
    orvexSetResolution(width, height);
    ASSERT_EQ(orvexInitialize(reinterpret_cast<HWND>(&window_)), S_OK);

    orvexPushFilter(&snapshot);
    ASSERT_EQ(orvexStartCapture(), S_OK);
    snapshot.SaveBitmap();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!snapshot.written && std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    orvexStopCapture();
    ASSERT_TRUE(snapshot.written);
    ASSERT_EQ(OrvexFilterAccess::Width(), width);

    const int step = (3 * width + 3) & ~3;
    EXPECT_EQ(fs::file_size("capture.bmp"), std::uintmax_t(54 + step * height));
    cv::Mat picture = cv::imread("capture.bmp", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(picture.cols, width);
    ASSERT_EQ(picture.rows, height);
    if (const char* folder = std::getenv("ORVEX_SCREENSHOTS"))
        cv::imwrite(std::string(folder) + "/snapshot-" + size + ".png", picture);

    // The picture's rows, top first, are the frame's rows, last first.
    std::lock_guard guard(snapshot.lock);
    for (int r = 0; r < height; ++r)
        ASSERT_EQ(std::memcmp(picture.ptr(r), &snapshot.frame[(height - 1 - r) * step], 3 * width),
                  0)
            << "row " << r;
    // Bright at the top left, dark at the bottom left.
    const cv::Vec3b topLeft = picture.at<cv::Vec3b>(0, 0);
    const cv::Vec3b bottomLeft = picture.at<cv::Vec3b>(height - 1, 0);
    EXPECT_GT(topLeft[0] + topLeft[1] + topLeft[2], 3 * 150);
    EXPECT_LT(bottomLeft[0] + bottomLeft[1] + bottomLeft[2], 3 * 100);
}
