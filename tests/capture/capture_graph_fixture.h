// Capture control over real pipelines: virtual devices, the registered
// frame-tap module, the platform's graph; error texts through the box's hook.
// Needs PROXY_MODULE, the frame-tap module's path.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture_graph.h"
#include "capture_internal.h"
#include "com/com.h"
#include "sources.h"
#include "temp_registry.h"

using Clock = std::chrono::steady_clock;

// Records what each call reached, and with which geometry and rows.
class RecordingFilter : public COrvexFilter {
public:
    std::vector<std::string> calls;  // UI thread only
    std::atomic<int> frames{0};
    std::atomic<int> width{0}, height{0};
    std::mutex rowsLock;
    std::vector<unsigned char> firstRow, lastRow;

protected:
    void FilterStart() override { calls.push_back("start"); }
    void FilterStop() override { calls.push_back("stop"); }
    void Transform(unsigned char* frame) override
    {
        const int w = OrvexFilterAccess::Width(), h = OrvexFilterAccess::Height();
        const int step = OrvexFilterAccess::WidthStep();
        width = w;
        height = h;
        if (h > 0) {
            std::lock_guard lock(rowsLock);
            firstRow.assign(frame, frame + 3 * w);
            lastRow.assign(frame + std::size_t(step) * (h - 1),
                           frame + std::size_t(step) * (h - 1) + 3 * w);
        }
        ++frames;
    }
};

class CaptureGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry_ = std::make_unique<TempRegistry>();
        const std::string module = registry_->CopyModule(PROXY_MODULE, "OrvexProxy.ax");
        ASSERT_EQ(CallRegistration(module, true), S_OK);
        setenv("ORVEX_REAL_DEVICES", "0", 1);
        previousHook_ = SetErrorBoxHook([this](const char*, const char* text) {
            boxes_.push_back(text);
            return IDOK;
        });
        orvexSetResolution(320, 240);
        orvexSetImageGeometry(0, 0);
        g_nFrameWidth = g_nFrameHeight = 0;
        g_nCurrentSource = 0;
    }
    void TearDown() override
    {
        orvexFinalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;  // a new load of the library, as far as the tests go
        SetErrorBoxHook(previousHook_);
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        unsetenv("ORVEX_STALL_TIMEOUT_MS");
        if (!devices_.empty())
            std::filesystem::remove(devices_);
    }

    // Declares the virtual devices and reads the list again, as a load would.
    void Devices(const std::string& lines)
    {
        devices_ = registry_->Folder() / "devices";
        std::ofstream(devices_) << lines;
        setenv("ORVEX_VIRTUAL_DEVICES", devices_.c_str(), 1);
        orvexEnumerateSources();
    }

    HWND Window() { return reinterpret_cast<HWND>(&window_); }

    // Runs the UI thread's loop until done() or the time is up.
    template <class Done>
    bool RunUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = Clock::now() + limit;
        while (!done() && Clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    bool HasFilter(const char* name)
    {
        IBaseFilter* f = nullptr;
        if (g_pGraphBuilder == nullptr || FAILED(g_pGraphBuilder->FindFilterByName(name, &f)))
            return false;
        f->Release();
        return true;
    }

    // Filters outlive the stack that points at them.
    RecordingFilter& NewFilter()
    {
        filters_.push_back(std::make_unique<RecordingFilter>());
        return *filters_.back();
    }

    std::vector<std::unique_ptr<RecordingFilter>> filters_;
    std::unique_ptr<TempRegistry> registry_;
    std::filesystem::path devices_;
    std::vector<std::string> boxes_;
    ErrorBoxHook previousHook_;
    char window_ = 0;
};

inline constexpr const char* kPattern = "name=Bars; kind=pattern; pattern=smpte\n";
