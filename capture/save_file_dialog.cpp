// The snapshot filter's save dialog: a modal GTK file chooser, "Set Snapshot
// File", that starts in the folder of the current name and hands back a name
// with the extension .bmp.
#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "capture_internal.h"

namespace {

// The folder to start in: that of the current name, a relative one taken
// from the working folder; the working folder when the name has none.
std::string InitialFolder(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    if (!folder.empty() && folder[0] == '/')
        return folder;
    gchar* cwd = g_get_current_dir();
    std::string absolute = std::string(cwd) + "/" + folder;
    g_free(cwd);
    return absolute;
}

std::string BaseName(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The extension rule of the dialog: a name typed without an extension gets
// "bmp", and one with another extension keeps it and gets ".bmp" after it
// (shot -> shot.bmp, shot.jpg -> shot.jpg.bmp, shot.BMP stays). A leading dot
// starts a name, not an extension.
std::string WithBmpExtension(std::string path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start)
        return path + ".bmp";
    if (dot + 1 == path.size())
        return path + "bmp";
    if (g_ascii_strcasecmp(path.c_str() + dot + 1, "bmp") == 0)
        return path;
    return path + ".bmp";
}

// Runs the dialog; true with the chosen name once the user confirmed one that
// fits. Without a display there is no dialog, which counts as cancelled.
bool ChooseFile(const std::string& current, std::string* chosen)
{
    if (IsHeadless() || gdk_display_get_default() == nullptr)
        return false;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        "Set Snapshot File", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
        "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // An existing file is replaced without asking.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "BMP (*.bmp)");
    gtk_file_filter_add_pattern(filter, "*.bmp");
    gtk_file_chooser_add_filter(chooser, filter);
    if (!gtk_file_chooser_set_current_folder(chooser, InitialFolder(current).c_str())) {
        gchar* cwd = g_get_current_dir();
        gtk_file_chooser_set_current_folder(chooser, cwd);
        g_free(cwd);
    }
    gtk_file_chooser_set_current_name(chooser, BaseName(current).c_str());

    bool accepted = false;
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* file = gtk_file_chooser_get_filename(chooser);
        if (file == nullptr)
            continue;  // nothing usable typed: the dialog stays
        std::string name = WithBmpExtension(file);
        g_free(file);
        if (name.size() > static_cast<std::size_t>(CSaveBitmapFilter::kMaxFileName)) {
            orvexReportError("The file name is longer than %d bytes:\n%s\n",
                             CSaveBitmapFilter::kMaxFileName, name.c_str());
            continue;
        }
        *chosen = std::move(name);
        accepted = true;
        break;
    }
    gtk_widget_destroy(dialog);
    return accepted;
}

}  // namespace

void CSaveBitmapFilter::ShowSaveFileDlg()
{
    char current[sizeof m_szFileName];
    {
        std::lock_guard lock(m_nameLock);
        orvexCopyName(current, m_szFileName, sizeof current);
    }
    std::string chosen;
    if (!ChooseFile(current, &chosen))
        return;
    {
        std::lock_guard lock(m_nameLock);
        orvexCopyName(m_szFileName, chosen.c_str(), sizeof m_szFileName);
    }
    // Raised once the name is whole: the frame that takes the request
    // writes to the new name.
    m_bSaveRequested.store(1, std::memory_order_release);
}
