// The property sheet and its pages on a virtual display, over the objects of
// a virtual device: what each page shows, what its widgets change and when,
// and what "OK", "Cancel" and "Apply" keep.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/devices/control_rules.h"
#include "dshow/devices/virtual/virtual_hardware.h"
#include "dshow/dshow.h"
#include "dshow/graph/decoders.h"
#include "first_device.h"
#include "property_sheet.h"
#include "screenshot.h"
#include "win/window.h"

namespace {

class PropertySheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        CoInitialize(nullptr);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-sheet-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        setenv("ORVEX_REAL_DEVICES", "0", 1);
        VirtualHardware::ForgetAll();
        owner_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(owner_), 352, 288);
        gtk_window_move(GTK_WINDOW(owner_), 100, 80);
        gtk_widget_show_all(owner_);
        for (int i = 0; i < 50 && !gtk_widget_get_mapped(owner_); ++i) Pump();
    }
    void TearDown() override
    {
        SafeRelease(controls_);
        SafeRelease(crossbar_);
        SafeRelease(config_);
        SafeRelease(source_);
        if (owner_)
            gtk_widget_destroy(owner_);
        unsetenv("ORVEX_VIRTUAL_DEVICES");
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
        CoUninitialize();
    }

    static void Pump()
    {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(5000);
    }

    void Open(const std::string& line)
    {
        const std::string path = (folder_ / "devices.txt").string();
        std::ofstream(path) << line << "\n";
        setenv("ORVEX_VIRTUAL_DEVICES", path.c_str(), 1);
        source_ = OpenFirstVideoDevice();
        ASSERT_NE(source_, nullptr);
        source_->QueryInterface(IID_IOrvexDeviceControls, reinterpret_cast<void**>(&controls_));
        source_->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar_));
        source_->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config_));
    }

    // Shows the pages of object at (x, y) dialog units, as the capture
    // library does.
    HRESULT Show(IUnknown* object, UINT x = 0, UINT y = 0)
    {
        ISpecifyPropertyPages* specify = nullptr;
        HRESULT hr =
            object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
        if (FAILED(hr))
            return hr;
        CAUUID pages{};
        hr = specify->GetPages(&pages);
        if (SUCCEEDED(hr))
            hr = OleCreatePropertyFrame(HwndFromWidget(owner_), x, y, nullptr, 1, &object,
                                        pages.cElems, pages.pElems, 0, 0, nullptr);
        CoTaskMemFree(pages.pElems);
        specify->Release();
        return hr;
    }

    long Value(long id)
    {
        std::vector<OrvexControlInfo> list;
        controls_->GetControls(&list);
        for (const OrvexControlInfo& c : list)
            if (c.id == id)
                return c.value;
        return -9999;
    }

    long Routed()
    {
        long input = -1;
        crossbar_->get_IsRoutedTo(0, &input);
        return input;
    }

    int Width()
    {
        AM_MEDIA_TYPE* mt = nullptr;
        config_->GetFormat(&mt);
        const int w = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader.biWidth;
        DeleteMediaType(mt);
        return w;
    }

    std::filesystem::path folder_;
    GtkWidget* owner_ = nullptr;
    IBaseFilter* source_ = nullptr;
    IOrvexDeviceControls* controls_ = nullptr;
    IAMCrossbar* crossbar_ = nullptr;
    IAMStreamConfig* config_ = nullptr;
};

// A label of the sheet with exactly this text.
bool HasLabel(GtkWidget* root, const char* text)
{
    if (GTK_IS_LABEL(root) && std::strcmp(gtk_label_get_text(GTK_LABEL(root)), text) == 0)
        return true;
    bool found = false;
    if (GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* l = children; l && !found; l = l->next)
            found = HasLabel(GTK_WIDGET(l->data), text);
        g_list_free(children);
    }
    return found;
}

const char* kWebcam =
    "name=Webcam; kind=pattern; controls=all; crossbar=Camera:camera,Composite,S-Video:s-video; "
    "formats=RGB24 320x240, RGB24 640x480@15, MJPG 640x480, H264 1280x720, HEVC 1280x720";

// Each widget type, a change at once, the inactive control following its
// mode, and "Default".
TEST_F(PropertySheetTest, ControlsPageChangesTheDeviceAtOnce)
{
    Open(kWebcam);
    bool checked = false;
    AnswerSheet([&](GtkWidget* sheet) {
        GtkWidget* brightness = FindNamed(sheet, "Brightness");
        GtkWidget* backlight = FindNamed(sheet, "Backlight Compensation");
        GtkWidget* mode = FindNamed(sheet, "Auto Exposure");
        GtkWidget* exposure = FindNamed(sheet, "Exposure Time, Absolute");
        ASSERT_TRUE(brightness && backlight && mode && exposure);
        EXPECT_TRUE(GTK_IS_SCALE(brightness));
        // The value in a field beside the slider, where an exact one is
        // typed; the controls under their class's heading.
        GtkWidget* field = FindNamed(sheet, "Brightness value");
        ASSERT_TRUE(GTK_IS_SPIN_BUTTON(field));
        EXPECT_FALSE(gtk_scale_get_draw_value(GTK_SCALE(brightness)));
        EXPECT_TRUE(HasLabel(sheet, "User Controls"));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(sheet)), "Webcam");  // the device's name
        EXPECT_TRUE(HasLabel(sheet, "Camera Controls"));
        EXPECT_TRUE(GTK_IS_CHECK_BUTTON(backlight));
        EXPECT_TRUE(GTK_IS_COMBO_BOX(mode));
        SaveScreenshot(sheet, "sheet-device-controls.png");

        gtk_range_set_value(GTK_RANGE(brightness), 20);
        EXPECT_EQ(Value(kControlBrightness), 20);  // at once, not on "OK"
        EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(field)), 20);
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(field), 37);
        EXPECT_EQ(Value(kControlBrightness), 37);
        // Page Down: a tenth of the range, in whole steps.
        GtkAdjustment* range = gtk_range_get_adjustment(GTK_RANGE(brightness));
        const double page = gtk_adjustment_get_page_increment(range);
        EXPECT_GT(page, gtk_adjustment_get_step_increment(range));
        EXPECT_NEAR(page, (gtk_adjustment_get_upper(range) - gtk_adjustment_get_lower(range)) / 10,
                    gtk_adjustment_get_step_increment(range));
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(backlight), TRUE);
        EXPECT_EQ(Value(kControlBacklightCompensation), 1);

        EXPECT_FALSE(gtk_widget_get_sensitive(exposure));
        gtk_combo_box_set_active_id(GTK_COMBO_BOX(mode), std::to_string(kExposureManual).c_str());
        EXPECT_EQ(Value(kControlExposureAuto), kExposureManual);
        EXPECT_TRUE(gtk_widget_get_sensitive(exposure));
        gtk_range_set_value(GTK_RANGE(exposure), 400);
        EXPECT_EQ(Value(kControlExposureAbsolute), 400);

        // The device changed behind the page: "Default" puts back every
        // control, modes first.
        gtk_button_clicked(GTK_BUTTON(FindNamed(sheet, "Default")));
        EXPECT_EQ(Value(kControlBrightness), 0);
        EXPECT_EQ(Value(kControlBacklightCompensation), 0);
        EXPECT_EQ(Value(kControlExposureAuto), kExposureAperturePriority);
        EXPECT_EQ(Value(kControlExposureAbsolute), 250);
        EXPECT_EQ(gtk_range_get_value(GTK_RANGE(brightness)), 0);
        EXPECT_FALSE(gtk_widget_get_sensitive(exposure));
        checked = true;
        PressButton(sheet, "OK");
    });
    EXPECT_EQ(Show(source_), S_OK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(OpenPropertyFrame(), nullptr);
}

// What each button keeps, on each page that changes its object at once and
// on the format page, which changes it when applied.
TEST_F(PropertySheetTest, OkAndApplyKeepCancelPutsBack)
{
    Open(kWebcam);
    ASSERT_EQ(controls_->SetControl(kControlExposureAuto, kExposureManual), S_OK);
    ASSERT_EQ(controls_->SetControl(kControlExposureAbsolute, 300), S_OK);

    struct Case {
        const char* closing;  // the last button
        bool applyFirst;
        bool kept;
    };
    const Case cases[] = {
        {"Cancel", false, false},
        {"OK", false, true},
        {"Cancel", true, true},  // applied, then nothing more to put back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.closing) + (c.applyFirst ? " after Apply" : ""));
        controls_->SetControl(kControlBrightness, 0);
        controls_->SetControl(kControlExposureAbsolute, 300);
        crossbar_->Route(0, 0);
        AM_MEDIA_TYPE* first = nullptr;
        config_->GetStreamCaps(0, &first, nullptr);
        config_->SetFormat(first);
        DeleteMediaType(first);

        // Controls: the mode back to automatic, a value changed under it.
        AnswerSheet([&](GtkWidget* sheet) {
            gtk_range_set_value(GTK_RANGE(FindNamed(sheet, "Brightness")), -30);
            gtk_range_set_value(GTK_RANGE(FindNamed(sheet, "Exposure Time, Absolute")), 900);
            gtk_combo_box_set_active_id(GTK_COMBO_BOX(FindNamed(sheet, "Auto Exposure")),
                                        std::to_string(kExposureAperturePriority).c_str());
            if (c.applyFirst)
                PressButton(sheet, "Apply");
            PressButton(sheet, c.closing);
        });
        // The sheet's answer tells its caller whether to keep what was set.
        const HRESULT answer = c.kept ? S_OK : S_FALSE;
        ASSERT_EQ(Show(source_), answer);
        EXPECT_EQ(Value(kControlBrightness), c.kept ? -30 : 0);
        EXPECT_EQ(Value(kControlExposureAbsolute), c.kept ? 900 : 300);
        EXPECT_EQ(Value(kControlExposureAuto),
                  c.kept ? kExposureAperturePriority : kExposureManual);
        controls_->SetControl(kControlExposureAuto, kExposureManual);

        // Crossbar: routed at once.
        long during = -1;
        AnswerSheet([&](GtkWidget* sheet) {
            EXPECT_EQ(SelectedRow(sheet, "inputs"), 0);
            SelectRow(sheet, "inputs", 2);
            during = Routed();
            if (c.applyFirst)
                PressButton(sheet, "Apply");
            PressButton(sheet, c.closing);
        });
        ASSERT_EQ(Show(crossbar_, 30, 30), answer);
        EXPECT_EQ(during, 2);
        EXPECT_EQ(Routed(), c.kept ? 2 : 0);

        // Format: only when applied.
        int widthDuring = 0;
        AnswerSheet([&](GtkWidget* sheet) {
            EXPECT_EQ(SelectedRow(sheet, "formats"), 0);
            SelectRow(sheet, "formats", 1);
            widthDuring = Width();
            if (c.applyFirst)
                PressButton(sheet, "Apply");
            PressButton(sheet, c.closing);
        });
        ASSERT_EQ(Show(config_), answer);
        EXPECT_EQ(widthDuring, 320);
        EXPECT_EQ(Width(), c.kept ? 640 : 320);
    }
}

TEST_F(PropertySheetTest, FormatAndCrossbarPagesListWhatTheDeviceOffers)
{
    Open(kWebcam);
    // The current format is the one selected; a format with its rate.
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(config_->GetStreamCaps(2, &mt, nullptr), S_OK);
    ASSERT_EQ(config_->SetFormat(mt), S_OK);
    DeleteMediaType(mt);
    AnswerSheet([&](GtkWidget* sheet) {
        EXPECT_EQ(SelectedRow(sheet, "formats"), 2);
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(FindNamed(sheet, "formats")));
        EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 5);
        GtkTreeIter it;
        ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &it, nullptr, 1));
        gchar *type = nullptr, *size = nullptr, *rate = nullptr;
        gtk_tree_model_get(model, &it, 0, &type, 1, &size, 2, &rate, -1);
        EXPECT_STREQ(type, "RGB24");
        EXPECT_STREQ(size, "640 x 480");
        EXPECT_STREQ(rate, "15 fps");
        g_free(type);
        g_free(size);
        g_free(rate);
        SaveScreenshot(sheet, "sheet-stream-format.png");
        PressButton(sheet, "Cancel");
    });
    ASSERT_EQ(Show(config_), S_FALSE);

    ASSERT_EQ(crossbar_->Route(0, 1), S_OK);
    AnswerSheet([&](GtkWidget* sheet) {
        EXPECT_EQ(SelectedRow(sheet, "inputs"), 1);
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(FindNamed(sheet, "inputs")));
        GtkTreeIter it;
        ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &it, nullptr, 2));
        gchar *name = nullptr, *type = nullptr;
        gtk_tree_model_get(model, &it, 0, &name, 1, &type, -1);
        EXPECT_STREQ(name, "S-Video");
        EXPECT_STREQ(type, "S-Video");
        g_free(name);
        g_free(type);
        SaveScreenshot(sheet, "sheet-crossbar.png");
        PressButton(sheet, "OK");
    });
    ASSERT_EQ(Show(crossbar_, 30, 30), S_OK);
}

// The sheet by keys alone: it opens on its page's first control; the
// crossbar list moves by arrow keys and Enter answers "OK" with the input
// chosen; on the format page Escape answers "Cancel" and keeps the format.
TEST_F(PropertySheetTest, SheetsByKeyboardAlone)
{
    Open(kWebcam);
    ASSERT_EQ(crossbar_->Route(0, 0), S_OK);
    AnswerSheet([&](GtkWidget* sheet) {
        GtkWidget* list = FindNamed(sheet, "inputs");
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(sheet)), list);
        PressKey(sheet, GDK_KEY_Down);
        PressKey(sheet, GDK_KEY_Down);
        EXPECT_EQ(SelectedRow(sheet, "inputs"), 2);
        PressKey(sheet, GDK_KEY_Up);
        EXPECT_EQ(SelectedRow(sheet, "inputs"), 1);
        PressKey(sheet, GDK_KEY_Return);
    });
    EXPECT_EQ(Show(crossbar_, 30, 30), S_OK);
    EXPECT_EQ(Routed(), 1);

    AnswerSheet([&](GtkWidget* sheet) {
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(sheet)), FindNamed(sheet, "formats"));
        PressKey(sheet, GDK_KEY_Down);
        EXPECT_EQ(SelectedRow(sheet, "formats"), 1);
        PressKey(sheet, GDK_KEY_Escape);
    });
    EXPECT_EQ(Show(config_), S_FALSE);
    EXPECT_EQ(Width(), 320);
}

// Formats that no decoder here takes are greyed and marked, and the page
// says why: HEVC always, H.264 while every decoder of it is ranked out of
// use (as on a machine without one).
TEST_F(PropertySheetTest, FormatsNoDecoderTakesAreMarked)
{
    ASSERT_FALSE(H264DecoderName().empty()) << "the set-up installs an H.264 decoder";
    Open(kWebcam);
    const char* note =
        "Formats marked not playable need a decoder that is not installed (for H.264: "
        "gstreamer1.0-libav).";
    struct Case {
        bool decoderInstalled;
        std::vector<std::string> types;
    };
    const Case cases[] = {
        {true, {"RGB24", "RGB24", "MJPG", "H264", "HEVC (not playable)"}},
        {false, {"RGB24", "RGB24", "MJPG", "H264 (not playable)", "HEVC (not playable)"}},
    };
    std::vector<std::pair<GstPluginFeature*, guint>> hidden;  // with their ranks
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoderInstalled ? "decoder installed" : "no decoder");
        for (std::string name; !c.decoderInstalled && !(name = H264DecoderName()).empty();) {
            GstPluginFeature* f = gst_registry_lookup_feature(gst_registry_get(), name.c_str());
            ASSERT_NE(f, nullptr);
            hidden.emplace_back(f, gst_plugin_feature_get_rank(f));
            gst_plugin_feature_set_rank(f, GST_RANK_NONE);
        }
        AnswerSheet([&](GtkWidget* sheet) {
            GtkTreeModel* model =
                gtk_tree_view_get_model(GTK_TREE_VIEW(FindNamed(sheet, "formats")));
            std::vector<std::string> types;
            GtkTreeIter it;
            for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
                 more = gtk_tree_model_iter_next(model, &it)) {
                gchar* type = nullptr;
                gboolean playable = FALSE;
                gtk_tree_model_get(model, &it, 0, &type, 3, &playable, -1);
                // Greyed exactly where marked.
                EXPECT_EQ(playable == FALSE, std::strstr(type, "not playable") != nullptr) << type;
                types.emplace_back(type);
                g_free(type);
            }
            EXPECT_EQ(types, c.types);
            EXPECT_TRUE(HasLabel(sheet, note));
            if (!c.decoderInstalled)
                SaveScreenshot(sheet, "sheet-stream-format-unplayable.png");
            PressButton(sheet, "Cancel");
        });
        EXPECT_EQ(Show(config_), S_FALSE);
    }
    for (auto& [feature, rank] : hidden) {
        gst_plugin_feature_set_rank(feature, rank);
        gst_object_unref(feature);
    }
}

// The sheet belongs to its owner and stands at the dialog units given from
// the owner's top-left.
TEST_F(PropertySheetTest, SheetIsOwnedAndPlaced)
{
    Open(kWebcam);
    RECT owner{};
    GetWindowRect(HwndFromWidget(owner_), &owner);
    for (UINT units : {0u, 30u}) {
        SCOPED_TRACE(units);
        int x = -1, y = -1;
        AnswerSheet([&](GtkWidget* sheet) {
            EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(sheet)), GTK_WINDOW(owner_));
            EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(sheet)));
            gtk_window_get_position(GTK_WINDOW(sheet), &x, &y);
            PressButton(sheet, "Cancel");
        });
        ASSERT_EQ(Show(source_, units, units), S_FALSE);
        if (units == 0) {
            EXPECT_EQ(x, owner.left);
            EXPECT_EQ(y, owner.top);
        } else {
            // A dialog unit is a quarter of a character across, an eighth down.
            EXPECT_GT(x, owner.left + 30);
            EXPECT_LT(x, owner.left + 30 * 4);
            EXPECT_GT(y, owner.top + 30);
            EXPECT_LT(y, owner.top + 30 * 4);
        }
    }
    // Nothing to show: refused without a sheet.
    IUnknown* object = source_;
    EXPECT_EQ(OleCreatePropertyFrame(HwndFromWidget(owner_), 0, 0, nullptr, 1, &object, 0, nullptr,
                                     0, 0, nullptr),
              E_INVALIDARG);
}

}  // namespace
