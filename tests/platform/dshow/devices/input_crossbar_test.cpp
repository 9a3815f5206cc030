// The crossbar of a device with several inputs, over a stand-in for the
// node's input calls and in front of a source in a running graph: inputs
// switched at once, and where the driver will not switch while streaming,
// the graph stopped, the input switched and the graph run again, said once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/devices/input_crossbar.h"
#include "dshow/dshow.h"
#include "first_device.h"

namespace {

class InputCrossbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-xbar-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        const std::string devices = (folder_ / "devices.txt").string();
        std::ofstream(devices) << "name=Board; kind=pattern; sizes=160x120\n";
        setenv("ORVEX_VIRTUAL_DEVICES", devices.c_str(), 1);
        setenv("ORVEX_REAL_DEVICES", "0", 1);

        source_ = OpenFirstVideoDevice();
        ASSERT_NE(source_, nullptr);

        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, reinterpret_cast<void**>(&graph_)),
                  S_OK);
        ICaptureGraphBuilder2* builder = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&builder)),
                  S_OK);
        builder->SetFiltergraph(graph_);
        ASSERT_EQ(graph_->AddFilter(source_, "Source"), S_OK);
        ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, source_, nullptr,
                                        nullptr),
                  S_OK);
        builder->Release();
        ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_)),
                  S_OK);
        owner_->filter = source_;
    }
    void TearDown() override
    {
        SafeRelease(crossbar_);
        if (control_)
            control_->Stop();
        SafeRelease(control_);
        SafeRelease(graph_);
        SafeRelease(source_);
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        std::filesystem::remove_all(folder_);
        CoUninitialize();
    }

    OAFilterState State()
    {
        OAFilterState state = -1;
        control_->GetState(1000, &state);
        return state;
    }

    // A crossbar whose driver refuses to switch while the graph runs, when
    // busyWhileRunning; the states the graph was in at each switch.
    void Make(bool busyWhileRunning)
    {
        busy_ = busyWhileRunning;
        InputSwitch inputSwitch{[this](long input) {
                                    statesAtSwitch_.push_back(State());
                                    if (busy_ && State() == State_Running)
                                        return HRESULT_FROM_WIN32(ERROR_BUSY);
                                    routed_ = input;
                                    return S_OK;
                                },
                                [this](long* input) {
                                    *input = routed_;
                                    return S_OK;
                                }};
        crossbar_ = MakeInputCrossbar({{"Composite1", "Composite"}, {"S-Video", "S-Video"}},
                                      inputSwitch, owner_);
        ASSERT_NE(crossbar_, nullptr);
    }

    std::filesystem::path folder_;
    IBaseFilter* source_ = nullptr;
    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IAMCrossbar* crossbar_ = nullptr;
    std::shared_ptr<CrossbarOwner> owner_ = std::make_shared<CrossbarOwner>();
    bool busy_ = false;
    long routed_ = 0;
    std::vector<OAFilterState> statesAtSwitch_;
};

TEST_F(InputCrossbarTest, SwitchesAtOnceWhileRunning)
{
    Make(false);
    ASSERT_EQ(control_->Run(), S_OK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(crossbar_->Route(0, 1), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    long input = -1;
    EXPECT_EQ(crossbar_->get_IsRoutedTo(0, &input), S_OK);
    EXPECT_EQ(input, 1);
    EXPECT_EQ(statesAtSwitch_, std::vector<OAFilterState>{State_Running});
    EXPECT_EQ(State(), State_Running);
    EXPECT_EQ(crossbar_->Route(0, 2), E_INVALIDARG);
    EXPECT_EQ(crossbar_->Route(1, 0), E_INVALIDARG);
    const char* name = nullptr;
    const char* type = nullptr;
    EXPECT_EQ(crossbar_->get_PinName(TRUE, 1, &name), S_OK);
    EXPECT_EQ(crossbar_->get_PinType(TRUE, 1, &type), S_OK);
    EXPECT_STREQ(name, "S-Video");
    EXPECT_STREQ(type, "S-Video");
}

TEST_F(InputCrossbarTest, BusyDriverSwitchesWithCaptureStoppedAndRestarted)
{
    Make(true);
    ASSERT_EQ(control_->Run(), S_OK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(crossbar_->Route(0, 1), S_FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(kInputSwitchRestartedCapture) + "\n");
    EXPECT_EQ(routed_, 1);
    EXPECT_EQ(statesAtSwitch_, (std::vector<OAFilterState>{State_Running, State_Stopped}));
    EXPECT_EQ(State(), State_Running);

    // Stopped, the driver switches and nothing is started.
    ASSERT_EQ(control_->Stop(), S_OK);
    statesAtSwitch_.clear();
    EXPECT_EQ(crossbar_->Route(0, 0), S_OK);
    EXPECT_EQ(statesAtSwitch_, std::vector<OAFilterState>{State_Stopped});
    EXPECT_EQ(State(), State_Stopped);

    // A crossbar whose filter has gone cannot restart anything: busy stays.
    ASSERT_EQ(control_->Run(), S_OK);
    owner_->filter = nullptr;
    EXPECT_EQ(crossbar_->Route(0, 1), HRESULT_FROM_WIN32(ERROR_BUSY));
    EXPECT_EQ(routed_, 0);
}

}  // namespace
