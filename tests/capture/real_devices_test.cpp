// The cameras of this machine, when it has any (skipped otherwise): each
// listed once with a name, and each accepts one of the table's sizes; their
// controls, formats and inputs as the pages see them, and a brightness
// written, read back and put back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "capture_internal.h"
#include "com/com.h"
#include "dshow/devices/control_rules.h"
#include "sources.h"

namespace {

// Lists this machine's cameras (never virtual ones); exits 77 when there is
// none. Undone by orvexFreeSources and CoUninitialize.
void ListCameras()
{
    unsetenv("ORVEX_VIRTUAL_DEVICES");
    unsetenv("ORVEX_REAL_DEVICES");
    CoInitialize(nullptr);
    orvexEnumerateSources();
    if (orvexGetSourceCount() == 0) {
        CoUninitialize();
        std::exit(77);  // no camera here
    }
}

// Every camera's source filter, bound in turn; exits 77 when there is none.
template <class F>
void ForEachCamera(F&& check)
{
    ListCameras();
    ICreateDevEnum* devEnum = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)),
              S_OK);
    IEnumMoniker* monikers = nullptr;
    ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0), S_OK);
    IMoniker* moniker = nullptr;
    for (int i = 0; monikers->Next(1, &moniker, nullptr) == S_OK; ++i) {
        IBaseFilter* source = nullptr;
        ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                        reinterpret_cast<void**>(&source)),
                  S_OK);
        SCOPED_TRACE(orvexGetSourceName(i) ? orvexGetSourceName(i) : "?");
        check(source);
        source->Release();
        moniker->Release();
    }
    monikers->Release();
    devEnum->Release();
    orvexFreeSources();
    CoUninitialize();
}

TEST(RealDevices, ListedOnce)
{
    ListCameras();
    std::set<std::string> names;
    for (int i = 0; i < orvexGetSourceCount(); ++i) {
        ASSERT_NE(orvexGetSourceName(i), nullptr) << i;
        EXPECT_TRUE(names.insert(orvexGetSourceName(i)).second)
            << "listed twice: " << orvexGetSourceName(i);
    }
    orvexFreeSources();
    CoUninitialize();
}

TEST(RealDevices, AcceptingATableSize)
{
    ForEachCamera([](IBaseFilter* source) {
        ASSERT_EQ(
            source->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&g_pStreamConfig)),
            S_OK);
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(g_pStreamConfig->GetFormat(&mt), S_OK);
        orvexSetResolution(352, 288);
        EXPECT_TRUE(orvexChooseResolution(mt));
        DeleteMediaType(mt);
        g_pStreamConfig->Release();
        g_pStreamConfig = nullptr;
    });
}

long ValueOf(IOrvexDeviceControls* controls, long id)
{
    std::vector<OrvexControlInfo> list;
    EXPECT_EQ(controls->GetControls(&list), S_OK);
    for (const OrvexControlInfo& c : list)
        if (c.id == id)
            return c.value;
    return -1;
}

TEST(RealDevices, ControlsFormatsAndInputs)
{
    ForEachCamera([](IBaseFilter* source) {
        IOrvexDeviceControls* controls = nullptr;
        ASSERT_EQ(
            source->QueryInterface(IID_IOrvexDeviceControls, reinterpret_cast<void**>(&controls)),
            S_OK);
        std::vector<OrvexControlInfo> list;
        ASSERT_EQ(controls->GetControls(&list), S_OK);
        std::fprintf(stderr, "%zu controls\n", list.size());
        const OrvexControlInfo* brightness = nullptr;
        for (const OrvexControlInfo& c : list) {
            std::fprintf(
                stderr, "  0x%08lx %-32s type %d %ld..%ld step %ld default %ld value %ld%s%s\n",
                c.id, c.name.c_str(), int(c.type), c.minimum, c.maximum, c.step, c.defaultValue,
                c.value, c.inactive ? " inactive" : "", c.readOnly ? " read-only" : "");
            EXPECT_FALSE(c.name.empty());
            if (c.type == OrvexControl_Button)
                continue;
            EXPECT_LE(c.minimum, c.maximum) << c.name;
            if (c.type == OrvexControl_Menu) {
                EXPECT_FALSE(c.menu.empty()) << c.name;
            }
            if (c.id == kControlBrightness)
                brightness = &c;
        }
        if (brightness && !brightness->inactive && !brightness->readOnly &&
            brightness->maximum > brightness->minimum) {
            const long before = brightness->value;
            const long step = brightness->step > 0 ? brightness->step : 1;
            const long changed =
                before + step <= brightness->maximum ? before + step : before - step;
            EXPECT_EQ(controls->SetControl(kControlBrightness, changed), S_OK);
            EXPECT_EQ(ValueOf(controls, kControlBrightness), changed);
            EXPECT_EQ(controls->SetControl(kControlBrightness, brightness->maximum + step),
                      E_INVALIDARG);
            EXPECT_EQ(ValueOf(controls, kControlBrightness), changed);
            EXPECT_EQ(controls->SetControl(kControlBrightness, before), S_OK);
            EXPECT_EQ(ValueOf(controls, kControlBrightness), before);
        }
        controls->Release();

        IAMStreamConfig* config = nullptr;
        ASSERT_EQ(source->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)),
                  S_OK);
        int count = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        EXPECT_GT(count, 0);
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            ASSERT_EQ(config->GetStreamCaps(i, &mt, nullptr), S_OK);
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            EXPECT_GT(vih->bmiHeader.biWidth, 0);
            EXPECT_GT(vih->bmiHeader.biHeight, 0);
            DeleteMediaType(mt);
        }
        config->Release();

        IAMCrossbar* crossbar = nullptr;
        if (SUCCEEDED(
                source->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar)))) {
            long outputs = 0, inputs = 0, routed = -1;
            EXPECT_EQ(crossbar->get_PinCounts(&outputs, &inputs), S_OK);
            EXPECT_GE(inputs, 2);  // one input: no crossbar
            EXPECT_EQ(crossbar->get_IsRoutedTo(0, &routed), S_OK);
            EXPECT_TRUE(routed >= 0 && routed < inputs);
            crossbar->Release();
        }
    });
}

}  // namespace
