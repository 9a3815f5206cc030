// The main window over the real capture library, under a virtual display:
// the frame tap registered, the game on the first virtual device, capture
// running in the window, as the program starts. Error boxes are answered
// and kept in `boxes`. Needs PROXY_MODULE, the frame-tap module's path.
#pragma once

#include <string>
#include <vector>

#include "capture_graph.h"
#include "capture_internal.h"
#include "shell/library_calls.h"
#include "shell_fixture.h"
#include "temp_registry.h"

class LibraryShellTest : public ShellTest {
protected:
    CaptureCalls Calls() override { return LibraryCaptureCalls(nullptr); }

    void StartCapture() override
    {
        const std::string module = registry_.CopyModule(PROXY_MODULE, "OrvexProxy.ax");
        ASSERT_EQ(CallRegistration(module, true), S_OK);
        SetErrorBoxHook([this](const char*, const char* text) {
            boxes.push_back(text);
            return IDOK;
        });
        orvexSetResolution(352, 288);
        g_nCurrentSource = 0;  // the stand-ins' reset leaves the library's alone
        captureUp_ = true;
        ASSERT_EQ(Capture().initialize(window->Handle()), S_OK);
        window->Menu().BuildDevicesMenu();
        Capture().setSource(0);
        orvexPushFilter(game.get());
        game->SetEnable(1);
        ASSERT_EQ(Capture().startCapture(), S_OK);
    }
    void StopCapture() override
    {
        if (captureUp_)
            Capture().finalize();
        while (orvexGetFilterCount() > 0) orvexPopFilter();
        g_hWnd = nullptr;  // a new load of the library, as far as the tests go
        SetErrorBoxHook(nullptr);
    }

    TempRegistry registry_;
    std::vector<std::string> boxes;
    bool captureUp_ = false;
};
