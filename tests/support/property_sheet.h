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
