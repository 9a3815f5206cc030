// Driving the property sheet without a person: a widget of the open sheet by
// its name or a button by its label, and an answer given from the main loop
// once the sheet is up (the sheet's call returns only when it is closed).
#pragma once

#include <gtk/gtk.h>

#include <cstring>
#include <functional>

#include "dshow/dshow.h"

inline GtkWidget* FindNamed(GtkWidget* root, const char* name)
{
    if (root == nullptr)
        return nullptr;
    if (std::strcmp(gtk_widget_get_name(root), name) == 0)
        return root;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* l = children; l && !found; l = l->next)
            found = FindNamed(GTK_WIDGET(l->data), name);
        g_list_free(children);
    }
    return found;
}

inline GtkWidget* FindButton(GtkWidget* root, const char* label)
{
    if (root == nullptr)
        return nullptr;
    if (GTK_IS_BUTTON(root) && gtk_button_get_label(GTK_BUTTON(root)) &&
        std::strcmp(gtk_button_get_label(GTK_BUTTON(root)), label) == 0)
        return root;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* l = children; l && !found; l = l->next)
            found = FindButton(GTK_WIDGET(l->data), label);
        g_list_free(children);
    }
    return found;
}

inline void PressButton(GtkWidget* sheet, const char* label)
{
    GtkWidget* button = FindButton(sheet, label);
    if (button)
        gtk_button_clicked(GTK_BUTTON(button));
}

// Presses a key in a window, as the keyboard would: the event goes to the
// focused widget, then to the window's key bindings (Tab, Enter, Escape),
// which GTK looks up by the key's code.
inline void PressKey(GtkWidget* window, guint keyval)
{
    // A window the display gave no focus (no window manager) lets its
    // widgets ignore moving keys: it is told it has the focus first.
    if (!gtk_window_has_toplevel_focus(GTK_WINDOW(window))) {
        GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
        focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        focus->focus_change.send_event = TRUE;
        focus->focus_change.in = TRUE;
        gtk_main_do_event(focus);
        gdk_event_free(focus);
    }
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          keyval, &keys, &count) &&
        count > 0) {
        e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        e->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(e, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(e);
    gdk_event_free(e);
}

// Selects row `row` of the tree view named `name` in the sheet.
inline void SelectRow(GtkWidget* sheet, const char* name, int row)
{
    GtkWidget* view = FindNamed(sheet, name);
    if (view == nullptr)
        return;
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), path);
    gtk_tree_path_free(path);
}

// The row selected in the tree view named `name`; -1 when none.
inline int SelectedRow(GtkWidget* sheet, const char* name)
{
    GtkWidget* view = FindNamed(sheet, name);
    GtkTreeModel* model = nullptr;
    GtkTreeIter it;
    if (view == nullptr || !gtk_tree_selection_get_selected(
                               gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), &model, &it))
        return -1;
    GtkTreePath* path = gtk_tree_model_get_path(model, &it);
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
}

// Runs act with the sheet once one is open (from the main loop that the
// sheet's own call runs); act must close it. Call before opening the sheet.
inline void AnswerSheet(std::function<void(GtkWidget* sheet)> act)
{
    auto* held = new std::function<void(GtkWidget*)>(std::move(act));
    g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            auto* sheet = static_cast<GtkWidget*>(OpenPropertyFrame());
            if (sheet == nullptr || !gtk_widget_get_mapped(sheet))
                return G_SOURCE_CONTINUE;
            auto* f = static_cast<std::function<void(GtkWidget*)>*>(data);
            (*f)(sheet);
            delete f;
            return G_SOURCE_REMOVE;
        },
        held);
}
