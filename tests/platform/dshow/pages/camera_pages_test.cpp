// The device controls and crossbar pages over a stand-in for a camera's
// node, which answers as a V4L2 driver does: action buttons and read-only
// controls, writes refused (busy), an input switch that needed capture
// restarted, and a device pulled out while its sheet is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/devices/control_rules.h"
#include "dshow/devices/input_crossbar.h"
#include "dshow/dshow.h"
#include "property_sheet.h"
#include "screenshot.h"
#include "win/window.h"

namespace {

const HRESULT kGone = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);

OrvexControlInfo Control(long id, const char* name, long maximum, long defaultValue, long value,
                         bool readOnly = false)
{
    OrvexControlInfo c;
    c.id = id;
    c.name = name;
    c.maximum = maximum;
    c.defaultValue = defaultValue;
    c.value = value;
    c.readOnly = readOnly;
    return c;
}

class CStandInCamera final : public CUnknown,
                             public IOrvexDeviceControls,
                             public IAMCrossbar,
                             public ISpecifyPropertyPages {
public:
    explicit CStandInCamera(const CLSID& page)
        : CUnknown("Stand-in camera", nullptr),
          m_page(page),
          m_controls{Control(kControlBrightness, "Brightness", 255, 128, 128),
                     Control(kControlGain, "Gain", 100, 10, 10),
                     Control(kControlExposure, "Exposure", 1000, 0, 100, /*readOnly=*/true),
                     Control(kControlPanReset, "Pan, Reset", 0, 0, 0)}
    {
        m_controls.back().type = OrvexControl_Button;
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IOrvexDeviceControls)
            return GetInterface(static_cast<IOrvexDeviceControls*>(this), ppv);
        if (riid == IID_IAMCrossbar)
            return GetInterface(static_cast<IAMCrossbar*>(this), ppv);
        if (riid == IID_ISpecifyPropertyPages)
            return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT GetControls(std::vector<OrvexControlInfo>* controls) override
    {
        controls->clear();
        if (gone)
            return kGone;
        *controls = m_controls;
        return S_OK;
    }
    HRESULT SetControl(long id, long value) override
    {
        ++writes;
        if (gone)
            return kGone;
        for (OrvexControlInfo& c : m_controls) {
            if (c.id != id)
                continue;
            if (c.readOnly)
                return E_ACCESSDENIED;
            if (c.type == OrvexControl_Button) {
                ++presses;
                return S_OK;
            }
            // The driver takes no gain above 50 while streaming.
            if (id == kControlGain && value > 50)
                return HRESULT_FROM_WIN32(ERROR_BUSY);
            c.value = value;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    long Value(long id) const
    {
        for (const OrvexControlInfo& c : m_controls)
            if (c.id == id)
                return c.value;
        return -1;
    }

    HRESULT get_PinCounts(long* outputs, long* inputs) override
    {
        *outputs = 1;
        *inputs = 3;
        return S_OK;
    }
    HRESULT CanRoute(long output, long input) override
    {
        return output == 0 && input >= 0 && input < 3 ? S_OK : S_FALSE;
    }
    HRESULT Route(long, long input) override
    {
        if (gone)
            return kGone;
        routed = input;
        return input == 2 ? S_FALSE : S_OK;  // input 2 only with capture restarted
    }
    HRESULT get_IsRoutedTo(long, long* input) override
    {
        if (gone)
            return kGone;
        *input = routed;
        return S_OK;
    }
    HRESULT get_PinName(BOOL, long index, const char** name) override
    {
        static const char* names[] = {"Composite1", "S-Video", "Television"};
        *name = names[index];
        return S_OK;
    }
    HRESULT get_PinType(BOOL, long index, const char** type) override
    {
        static const char* types[] = {"Composite", "S-Video", "Tuner"};
        *type = types[index];
        return S_OK;
    }
    HRESULT GetPages(CAUUID* pages) override { return ListOnePage(pages, m_page); }

    bool gone = false;
    int writes = 0;
    int presses = 0;
    long routed = 0;

private:
    const CLSID m_page;
    std::vector<OrvexControlInfo> m_controls;
};

class CameraPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        CoInitialize(nullptr);
        owner_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_show_all(owner_);
    }
    void TearDown() override
    {
        if (camera_)
            camera_->NonDelegatingRelease();
        if (owner_)
            gtk_widget_destroy(owner_);
        CoUninitialize();
    }
    void Make(const CLSID& page)
    {
        camera_ = new CStandInCamera(page);
        camera_->NonDelegatingAddRef();
    }
    HRESULT Show()
    {
        IUnknown* object = static_cast<IOrvexDeviceControls*>(camera_);
        ISpecifyPropertyPages* specify = nullptr;
        object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
        CAUUID pages{};
        specify->GetPages(&pages);
        const HRESULT hr = OleCreatePropertyFrame(HwndFromWidget(owner_), 0, 0, nullptr, 1, &object,
                                                  pages.cElems, pages.pElems, 0, 0, nullptr);
        CoTaskMemFree(pages.pElems);
        specify->Release();
        return hr;
    }
    static std::string Status(GtkWidget* sheet)
    {
        GtkWidget* status = FindNamed(sheet, "status");
        return status ? gtk_label_get_text(GTK_LABEL(status)) : "";
    }

    GtkWidget* owner_ = nullptr;
    CStandInCamera* camera_ = nullptr;
};

TEST_F(CameraPagesTest, ButtonsReadOnlyControlsAndRefusals)
{
    Make(CLSID_OrvexDeviceControlsPage);
    bool checked = false;
    std::string said;
    AnswerSheet([&](GtkWidget* sheet) {
        GtkWidget* gain = FindNamed(sheet, "Gain");
        GtkWidget* exposure = FindNamed(sheet, "Exposure");
        GtkWidget* reset = FindNamed(sheet, "Pan, Reset");
        ASSERT_TRUE(gain && exposure && reset);
        // An action is a button that triggers it once per press.
        EXPECT_TRUE(GTK_IS_BUTTON(reset));
        EXPECT_FALSE(GTK_IS_TOGGLE_BUTTON(reset));
        gtk_button_clicked(GTK_BUTTON(reset));
        EXPECT_EQ(camera_->presses, 1);
        // What the device only reports is shown, greyed.
        EXPECT_EQ(gtk_range_get_value(GTK_RANGE(exposure)), 100);
        EXPECT_FALSE(gtk_widget_get_sensitive(exposure));

        // A refused value: the slider goes back to the device's value, and
        // the page and standard error say why.
        testing::internal::CaptureStderr();
        gtk_range_set_value(GTK_RANGE(gain), 80);
        said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(camera_->Value(kControlGain), 10);
        EXPECT_EQ(gtk_range_get_value(GTK_RANGE(gain)), 10);
        EXPECT_EQ(Status(sheet), "Gain: the device refused 80 (busy).");
        SaveScreenshot(sheet, "sheet-camera-controls.png");
        gtk_range_set_value(GTK_RANGE(gain), 40);
        EXPECT_EQ(camera_->Value(kControlGain), 40);
        EXPECT_EQ(Status(sheet), "");

        // "Default" writes the values back, never an action or a
        // read-only control.
        const int presses = camera_->presses;
        gtk_button_clicked(GTK_BUTTON(FindNamed(sheet, "Default")));
        EXPECT_EQ(camera_->Value(kControlGain), 10);
        EXPECT_EQ(camera_->presses, presses);
        EXPECT_EQ(camera_->Value(kControlExposure), 100);
        checked = true;
        PressButton(sheet, "OK");
    });
    EXPECT_EQ(Show(), S_OK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(said, "Gain: the device refused 80 (busy).\n");
}

// The camera is pulled out while its sheet is open, with a change not
// applied: the sheet closes by itself and writes nothing more.
TEST_F(CameraPagesTest, SheetClosesWhenTheDeviceIsGone)
{
    for (const CLSID& page : {CLSID_OrvexDeviceControlsPage, CLSID_OrvexCrossbarPage}) {
        Make(page);
        int writesWhenGone = -1;
        AnswerSheet([&](GtkWidget* sheet) {
            if (page == CLSID_OrvexDeviceControlsPage)
                gtk_range_set_value(GTK_RANGE(FindNamed(sheet, "Brightness")), 200);
            else
                SelectRow(sheet, "inputs", 1);
            camera_->gone = true;
            writesWhenGone = camera_->writes;
        });
        // Were it left open, this cancels it (and the test fails).
        bool cancelled = false;
        const guint guard = g_timeout_add(
            3000,
            [](gpointer data) -> gboolean {
                if (auto* sheet = static_cast<GtkWidget*>(OpenPropertyFrame())) {
                    *static_cast<bool*>(data) = true;
                    PressButton(sheet, "Cancel");
                }
                return G_SOURCE_CONTINUE;
            },
            &cancelled);
        // Returns once the sheet is closed, with nothing kept.
        EXPECT_EQ(Show(), S_FALSE);
        g_source_remove(guard);
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(OpenPropertyFrame(), nullptr);
        EXPECT_EQ(camera_->writes, writesWhenGone);
        camera_->NonDelegatingRelease();
        camera_ = nullptr;
    }
}

TEST_F(CameraPagesTest, CrossbarPageSaysWhenCaptureWasRestarted)
{
    Make(CLSID_OrvexCrossbarPage);
    bool checked = false;
    AnswerSheet([&](GtkWidget* sheet) {
        EXPECT_EQ(SelectedRow(sheet, "inputs"), 0);
        SelectRow(sheet, "inputs", 1);
        EXPECT_EQ(camera_->routed, 1);
        EXPECT_EQ(Status(sheet), "");
        SelectRow(sheet, "inputs", 2);
        EXPECT_EQ(camera_->routed, 2);
        EXPECT_EQ(Status(sheet), kInputSwitchRestartedCapture);
        SaveScreenshot(sheet, "sheet-camera-crossbar.png");
        // Switched elsewhere: the page follows.
        camera_->routed = 0;
        for (int i = 0; i < 150 && SelectedRow(sheet, "inputs") != 0; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(10000);
        }
        EXPECT_EQ(SelectedRow(sheet, "inputs"), 0);
        checked = true;
        PressButton(sheet, "OK");
    });
    EXPECT_EQ(Show(), S_OK);
    EXPECT_TRUE(checked);
}

}  // namespace
