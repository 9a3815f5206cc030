// The property sheet: every page of the objects as a tab of one modal GTK
// dialog with "OK", "Cancel" and "Apply", over its owner and placed in
// dialog units from the owner's top-left.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/dshow.h"
#include "win/window.h"

namespace {

// The sheet by keyboard: it opens with the focus on the first control of
// its page; Enter answers "OK" wherever the focus is but on a button (which
// Enter presses) or in a menu's list; Escape answers "Cancel" (the
// dialog's own close). Arrow keys stay the focused control's: a list moves
// its selection, a slider its value.
void AnswerKeys(GtkWidget* dialog, GtkWidget* notebook)
{
    GtkWidget* page = gtk_notebook_get_nth_page(
        GTK_NOTEBOOK(notebook), gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook)));
    if (page)
        gtk_widget_child_focus(page, GTK_DIR_TAB_FORWARD);
    g_signal_connect(dialog, "key-press-event",
                     G_CALLBACK(+[](GtkWidget* window, GdkEventKey* e, gpointer) -> gboolean {
                         if (e->keyval != GDK_KEY_Return && e->keyval != GDK_KEY_KP_Enter)
                             return FALSE;
                         GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
                         if (focus && (GTK_IS_BUTTON(focus) || GTK_IS_COMBO_BOX(focus)))
                             return FALSE;
                         gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
                         return TRUE;
                     }),
                     nullptr);
}

constexpr int kResponseApply = 1;
GtkWidget* g_openFrame = nullptr;  // UI thread only

// Dialog units to pixels: a quarter of the dialog font's mean character
// width across, an eighth of its height down.
void DialogUnitsToPixels(GtkWidget* dialog, UINT x, UINT y, int* px, int* py)
{
    PangoContext* context = gtk_widget_get_pango_context(dialog);
    PangoFontMetrics* metrics = pango_context_get_metrics(
        context, pango_context_get_font_description(context), pango_context_get_language(context));
    const double charWidth =
        double(pango_font_metrics_get_approximate_char_width(metrics)) / PANGO_SCALE;
    const double charHeight =
        double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
        PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    *px = static_cast<int>(x * charWidth / 4.0 + 0.5);
    *py = static_cast<int>(y * charHeight / 8.0 + 0.5);
}

// A sheet given no caption: the name of the device its objects belong to,
// where one of them tells it, else "Properties".
std::string Title(ULONG objects, IUnknown** ppUnk)
{
    for (ULONG i = 0; i < objects; ++i) {
        IOrvexDeviceName* named = nullptr;
        if (ppUnk[i] == nullptr || FAILED(ppUnk[i]->QueryInterface(
                                       IID_IOrvexDeviceName, reinterpret_cast<void**>(&named))))
            continue;
        std::string name;
        const HRESULT hr = named->GetDeviceName(&name);
        named->Release();
        if (SUCCEEDED(hr) && !name.empty())
            return name;
    }
    return "Properties";
}

void ApplyAll(const std::vector<IPropertyPage*>& pages)
{
    for (IPropertyPage* p : pages)
        if (p->IsPageDirty() == S_OK)
            p->Apply();
}

}  // namespace

HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, const char* caption, ULONG objects,
                               IUnknown** ppUnk, ULONG pageCount, const CLSID* pageIds, DWORD,
                               DWORD, void*)
{
    if (objects == 0 || ppUnk == nullptr || pageCount == 0 || pageIds == nullptr)
        return E_INVALIDARG;
    if (IsHeadless() || gdk_display_get_default() == nullptr)
        return E_FAIL;
    std::vector<IPropertyPage*> pages;
    HRESULT result = S_OK;
    for (ULONG i = 0; i < pageCount; ++i) {
        IPropertyPage* page = nullptr;
        HRESULT hr = CoCreateInstance(pageIds[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                      reinterpret_cast<void**>(&page));
        if (SUCCEEDED(hr))
            hr = page->SetObjects(objects, ppUnk);
        if (FAILED(hr)) {
            SafeRelease(page);
            result = hr;
            continue;
        }
        pages.push_back(page);
    }
    if (pages.empty())
        return FAILED(result) ? result : E_FAIL;

    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), caption ? caption : Title(objects, ppUnk).c_str());
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkWidget* ownerWidget = WidgetFromHwnd(owner);
    if (ownerWidget) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(ownerWidget));
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    }
    GtkWidget* notebook = gtk_notebook_new();
    gtk_widget_set_name(notebook, "pages");
    std::vector<IPropertyPage*> shown;
    for (IPropertyPage* page : pages) {
        PROPPAGEINFO info{};
        page->GetPageInfo(&info);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        if (FAILED(page->Activate(box))) {
            gtk_widget_destroy(box);
            continue;
        }
        shown.push_back(page);
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), box, gtk_label_new(info.title));
    }
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), notebook, TRUE,
                       TRUE, 0);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Apply", kResponseApply);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    int dx = 0, dy = 0;
    DialogUnitsToPixels(dialog, x, y, &dx, &dy);
    RECT ownerRect{};
    if (ownerWidget)
        GetWindowRect(owner, &ownerRect);
    gtk_window_move(GTK_WINDOW(dialog), ownerRect.left + dx, ownerRect.top + dy);
    gtk_widget_show_all(dialog);
    AnswerKeys(dialog, notebook);

    // "Apply" is answered here, and the sheet stays open.
    struct Applying {
        std::vector<IPropertyPage*>* pages;
        bool applied = false;
    } applying{&shown};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
                         if (response != kResponseApply)
                             return;
                         auto* a = static_cast<Applying*>(data);
                         ApplyAll(*a->pages);
                         a->applied = true;
                         g_signal_stop_emission_by_name(d, "response");
                     }),
                     &applying);
    GtkWidget* previous = g_openFrame;
    g_openFrame = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&g_openFrame));
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        ApplyAll(shown);
        applying.applied = true;
    }
    // Cancel, or closed: pages with changes not applied put them back.
    for (IPropertyPage* page : shown) page->Deactivate();
    if (g_openFrame == dialog) {
        g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&g_openFrame));
        gtk_widget_destroy(dialog);
    }
    g_openFrame = previous;
    for (IPropertyPage* page : pages) {
        page->SetObjects(0, nullptr);
        page->Release();
    }
    return applying.applied ? S_OK : S_FALSE;
}

void* OpenPropertyFrame()
{
    return g_openFrame;
}

HRESULT ListOnePage(CAUUID* pages, const CLSID& page)
{
    if (pages == nullptr)
        return E_POINTER;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (pages->pElems == nullptr)
        return E_OUTOFMEMORY;
    pages->cElems = 1;
    pages->pElems[0] = page;
    return S_OK;
}
