#include "shell/about_box.h"

#include "shell/how_to_play.h"
#include "shell/program_icon.h"

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

}  // namespace

AboutBox::AboutBox()
{
    dialog_ = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog_), "About");
    gtk_window_set_resizable(GTK_WINDOW(dialog_), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog_), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog_), TRUE);

    // The icon, the title and the version inside a frame, how to play under them, the
    // OK button below.
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 10);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
    gtk_container_set_border_width(GTK_CONTAINER(row), 14);
    GdkPixbuf* icon = ProgramIconPixbuf(48);
    gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_pixbuf(icon), FALSE, FALSE, 0);
    g_object_unref(icon);
    GtkWidget* title = gtk_label_new("Kragmoor");
    gtk_widget_set_name(title, "about-title");
    gtk_box_pack_start(GTK_BOX(row), title, FALSE, FALSE, 0);
    // The version beside the title, from the build.
    GtkWidget* version = gtk_label_new("Version " KRAGMOOR_VERSION);
    gtk_widget_set_name(version, "about-version");
    gtk_box_pack_start(GTK_BOX(row), version, FALSE, FALSE, 0);
    // How to play, below the title.
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    GtkWidget* help = gtk_label_new(kHowToPlay);
    gtk_label_set_xalign(GTK_LABEL(help), 0.0f);
    gtk_widget_set_margin_start(help, 14);
    gtk_widget_set_margin_end(help, 14);
    gtk_widget_set_margin_bottom(help, 10);
    gtk_box_pack_start(GTK_BOX(column), help, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(frame), column);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog_))), frame, TRUE, TRUE,
                       0);

    ok_ = gtk_dialog_add_button(GTK_DIALOG(dialog_), "OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_OK);
    gtk_widget_show_all(frame);
}

AboutBox::~AboutBox()
{
    gtk_widget_destroy(dialog_);
}

int AboutBox::Run(GtkWindow* owner)
{
    gtk_window_set_transient_for(GTK_WINDOW(dialog_), owner);
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    gtk_widget_grab_focus(ok_);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog_));
    gtk_widget_hide(dialog_);
    return response == GTK_RESPONSE_OK ? kIdOk : kIdCancel;
}
