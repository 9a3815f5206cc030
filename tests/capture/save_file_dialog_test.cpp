// The snapshot filter's save dialog under a virtual display: the names typed
// into it and the files the next frame then writes, cancelling, the folder it
// starts in, names too long for the filter, and new names chosen while frames
// flow on another thread.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture_internal.h"
#include "screenshot.h"

namespace fs = std::filesystem;

namespace {

class Snapshot : public CSaveBitmapFilter {
public:
    using CSaveBitmapFilter::Transform;
};

// The save dialog once it is shown, else null.
GtkWidget* OpenChooser()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            found = GTK_WIDGET(l->data);
    g_list_free(toplevels);
    return found;
}

bool FolderShown(GtkWidget* dialog)
{
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    g_free(folder);
    return folder != nullptr;
}

void Type(GtkWidget* dialog, const std::string& name)
{
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
}

void Press(GtkWidget* dialog, int response)
{
    gtk_button_clicked(
        GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)));
}

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            names.insert(entry.path().filename().string());
    return names;
}

class SaveFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        std::string pattern = (fs::temp_directory_path() / "orvex-dialog-XXXXXX").string();
        scratch = mkdtemp(pattern.data());
        previous = fs::current_path();
        fs::current_path(scratch);
        orvexSetImageGeometry(8, 4);
        frame.assign(24 * 4, 0x40);
        SetErrorBoxHook([this](const char*, const char* text) {
            boxes.push_back(text);
            if (onBox)
                onBox();
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetErrorBoxHook({});
        if (!scratch.empty()) {
            fs::current_path(previous);
            fs::remove_all(scratch);
        }
    }

    // Opens the filter's dialog and, once it shows, runs `act` on it, which
    // ends it (or arranges for its end). Returns once the dialog has closed.
    void Open(CSaveBitmapFilter& filter, std::function<void(GtkWidget*)> act)
    {
        act_ = std::move(act);
        acted_ = false;
        const guint poll = g_timeout_add(
            10,
            [](gpointer self) -> gboolean {
                auto* test = static_cast<SaveFileDialogTest*>(self);
                // As a user would: once the dialog shows its folder (which it
                // loads in the background).
                GtkWidget* dialog = OpenChooser();
                if (dialog == nullptr || !FolderShown(dialog))
                    return G_SOURCE_CONTINUE;
                test->acted_ = true;
                test->act_(dialog);
                return G_SOURCE_REMOVE;
            },
            this);
        filter.ShowSaveFileDlg();
        if (!acted_)
            g_source_remove(poll);
        EXPECT_TRUE(acted_);
        EXPECT_EQ(OpenChooser(), nullptr);
    }

    void Choose(CSaveBitmapFilter& filter, const std::string& typed)
    {
        Open(filter, [&](GtkWidget* dialog) {
            Type(dialog, typed);
            Press(dialog, GTK_RESPONSE_ACCEPT);
        });
    }

    fs::path scratch, previous;
    std::vector<unsigned char> frame;
    std::vector<std::string> boxes;
    std::function<void()> onBox;
    std::function<void(GtkWidget*)> act_;
    bool acted_ = false;
};

}  // namespace

TEST_F(SaveFileDialogTest, ShowsItsTitleFilterAndTheCurrentName)
{
    Snapshot filter;
    std::string title, filterName, folder, name;
    int filters = 0;
    Open(filter, [&](GtkWidget* dialog) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        GSList* list = gtk_file_chooser_list_filters(chooser);
        filters = static_cast<int>(g_slist_length(list));
        if (list)
            filterName = gtk_file_filter_get_name(GTK_FILE_FILTER(list->data));
        g_slist_free(list);
        gchar* f = gtk_file_chooser_get_current_folder(chooser);
        folder = f ? f : "";
        g_free(f);
        gchar* n = gtk_file_chooser_get_current_name(chooser);
        name = n ? n : "";
        g_free(n);
        SaveScreenshot(dialog, "save-file-dialog.png");
        Press(dialog, GTK_RESPONSE_CANCEL);
    });
    EXPECT_EQ(title, "Set Snapshot File");
    EXPECT_EQ(filters, 1);
    EXPECT_EQ(filterName, "BMP (*.bmp)");
    EXPECT_EQ(fs::path(folder), scratch);
    EXPECT_EQ(name, "capture.bmp");
}

// What is typed, and the file that the next frame writes.
TEST_F(SaveFileDialogTest, TypedNamesGetTheBmpExtensionUnlessTheyHaveIt)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"shot", "shot.bmp"},
        {"shot.jpg", "shot.jpg.bmp"},
        {"shot.bmp", "shot.bmp"},
        {"Shot.BMP", "Shot.BMP"},
        {"shot.", "shot.bmp"},
        {".hidden", ".hidden.bmp"},
        {"Schnappschuß", "Schnappschuß.bmp"},
    };
    for (const auto& [typed, written] : cases) {
        SCOPED_TRACE(typed);
        for (const auto& file : FilesIn(scratch)) fs::remove(file);
        Snapshot filter;
        Choose(filter, typed);
        EXPECT_TRUE(FilesIn(scratch).empty()) << "written before a frame came";
        filter.Transform(frame.data());
        EXPECT_EQ(FilesIn(scratch), std::set<std::string>{written});
        // The name stays for later snapshots.
        fs::remove(written);
        filter.SaveBitmap();
        filter.Transform(frame.data());
        EXPECT_EQ(FilesIn(scratch), std::set<std::string>{written});
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SaveFileDialogTest, CancellingChangesNothing)
{
    Snapshot filter;
    Open(filter, [](GtkWidget* dialog) {
        Type(dialog, "other");
        Press(dialog, GTK_RESPONSE_CANCEL);
    });
    filter.Transform(frame.data());
    EXPECT_TRUE(FilesIn(scratch).empty()) << "cancelling asked for a snapshot";
    filter.SaveBitmap();
    filter.Transform(frame.data());
    EXPECT_EQ(FilesIn(scratch), std::set<std::string>{"capture.bmp"});
}

TEST_F(SaveFileDialogTest, ReopensInTheFolderOfTheChosenName)
{
    fs::create_directory("sub");
    Snapshot filter;
    Open(filter, [&](GtkWidget* dialog) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), (scratch / "sub").c_str());
        Type(dialog, "deep");
        Press(dialog, GTK_RESPONSE_ACCEPT);
    });
    filter.Transform(frame.data());
    EXPECT_EQ(FilesIn(scratch / "sub"), std::set<std::string>{"deep.bmp"});

    std::string folder, name;
    Open(filter, [&](GtkWidget* dialog) {
        gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        folder = f ? f : "";
        g_free(f);
        gchar* n = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
        name = n ? n : "";
        g_free(n);
        Press(dialog, GTK_RESPONSE_CANCEL);
    });
    EXPECT_EQ(fs::path(folder), scratch / "sub");
    EXPECT_EQ(name, "deep.bmp");
}

// The whole name, folder and extension included, holds at most 254 bytes of
// UTF-8. A longer one is refused with a message and the dialog stays open.
TEST_F(SaveFileDialogTest, ANameLongerThan254BytesIsRefusedAndTheDialogStays)
{
    const std::size_t room = 254 - (scratch.string() + "/").size() - std::string(".bmp").size();
    ASSERT_GT(room, 20u);
    const std::string fits(room, 'a');
    // One byte too many, as a two-byte character at the end.
    const std::string tooLong = std::string(room - 1, 'b') + "\xC3\xA4";

    Snapshot filter;
    bool stayedOpen = false;
    onBox = [&] {
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto* stayed = static_cast<bool*>(data);
                GtkWidget* dialog = OpenChooser();
                *stayed = dialog != nullptr;
                if (dialog != nullptr) {
                    Type(dialog, "short");
                    Press(dialog, GTK_RESPONSE_ACCEPT);
                }
                return G_SOURCE_REMOVE;
            },
            &stayedOpen);
    };
    Choose(filter, tooLong);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("longer than 254 bytes"), std::string::npos) << boxes[0];
    EXPECT_TRUE(stayedOpen);
    filter.Transform(frame.data());
    EXPECT_EQ(FilesIn(scratch), std::set<std::string>{"short.bmp"});

    onBox = nullptr;
    Choose(filter, fits);
    filter.Transform(frame.data());
    EXPECT_EQ(FilesIn(scratch), (std::set<std::string>{"short.bmp", fits + ".bmp"}));
    EXPECT_EQ(boxes.size(), 1u);
}

// Frames flow on a thread of their own, each taking whatever request is
// pending, while the dialog changes the name again and again; requests keep
// coming while each dialog is open, so that one is pending when the new name
// is stored. Every file written bears "capture.bmp" or one of the chosen
// names, whole (a name read while it was being changed would leave a file by
// a mixed or cut name), and under ThreadSanitizer a name stored or read
// without the lock is reported.
TEST_F(SaveFileDialogTest, NamesChangedWhileFramesFlowAreReadWhole)
{
    Snapshot filter;
    std::atomic<bool> stop{false};
    std::atomic<long> frames{0};
    std::thread streaming([&] {
        std::vector<unsigned char> own(frame);
        while (!stop.load()) {
            filter.Transform(own.data());
            frames.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const guint requests = g_timeout_add(
        1,
        [](gpointer data) -> gboolean {
            static_cast<Snapshot*>(data)->SaveBitmap();
            return G_SOURCE_CONTINUE;
        },
        &filter);
    const char* const names[] = {"first-name", "second-longer-name", "x"};
    for (int i = 0; i < 12; ++i) Choose(filter, names[i % std::size(names)]);
    g_source_remove(requests);
    filter.SaveBitmap();
    const long before = frames.load();
    while (frames.load() < before + 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    streaming.join();

    std::set<std::string> expected = {"capture.bmp"};
    for (const char* name : names) expected.insert(std::string(name) + ".bmp");
    EXPECT_EQ(FilesIn(scratch), expected);
    for (const auto& name : expected) EXPECT_EQ(fs::file_size(name), 54u + 24 * 4) << name;
}
