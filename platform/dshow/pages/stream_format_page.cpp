// The stream format page: the formats the capture pin offers (type, frame
// size, frame rate), the current one selected. The chosen one becomes the
// pin's format when the page is applied. Widget names (for tests): the list
// is "formats", a GtkTreeView with one row per format in the pin's order.
// A format no decoder here takes (H.264 without a decoder installed) is
// listed greyed and marked, and can still be chosen: the capture library
// then says it could not be built and goes back to the first format.
#include <cstdio>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/base/media_types.h"
#include "dshow/graph/decoders.h"
#include "dshow/pages/page_base.h"

namespace {

struct Offer {
    GUID subtype;
    int width, height;
    REFERENCE_TIME frameTime;
};

bool Describe(const AM_MEDIA_TYPE* mt, Offer* o)
{
    if (mt == nullptr || mt->formattype != FORMAT_VideoInfo || mt->pbFormat == nullptr ||
        mt->cbFormat < sizeof(VIDEOINFOHEADER))
        return false;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    *o = {mt->subtype, vih->bmiHeader.biWidth, std::abs(vih->bmiHeader.biHeight),
          vih->AvgTimePerFrame};
    return true;
}

class CStreamFormatPage final : public CPropertyPageBase {
public:
    CStreamFormatPage() : CPropertyPageBase("Stream Format") {}
    ~CStreamFormatPage() override { SafeRelease(m_config); }

protected:
    void Build(GtkWidget* box) override;
    HRESULT Commit() override;
    void Forget() override
    {
        m_list = nullptr;
        SafeRelease(m_config);
    }

private:
    int Chosen() const;

    IAMStreamConfig* m_config = nullptr;
    GtkWidget* m_list = nullptr;
    int m_current = -1;
    bool m_building = false;
};

void CStreamFormatPage::Build(GtkWidget* box)
{
    m_config = Object<IAMStreamConfig>(IID_IAMStreamConfig);
    gtk_container_set_border_width(GTK_CONTAINER(box), 8);
    GtkListStore* store =
        gtk_list_store_new(4, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_BOOLEAN);
    bool unplayable = false;
    Offer current{};
    bool haveCurrent = false;
    AM_MEDIA_TYPE* mt = nullptr;
    if (m_config && SUCCEEDED(m_config->GetFormat(&mt))) {
        haveCurrent = Describe(mt, &current);
        DeleteMediaType(mt);
    }
    int count = 0, size = 0;
    if (m_config)
        m_config->GetNumberOfCapabilities(&count, &size);
    m_current = -1;
    for (int i = 0; i < count; ++i) {
        Offer o{};
        mt = nullptr;
        if (m_config->GetStreamCaps(i, &mt, nullptr) != S_OK)
            break;
        const bool described = Describe(mt, &o);
        DeleteMediaType(mt);
        if (!described)
            continue;
        char sizeText[32], rateText[32];
        std::snprintf(sizeText, sizeof sizeText, "%d x %d", o.width, o.height);
        std::snprintf(rateText, sizeof rateText, "%.4g fps",
                      o.frameTime > 0 ? 1e7 / double(o.frameTime) : 0.0);
        const bool playable = SubtypePlayable(o.subtype);
        unplayable = unplayable || !playable;
        const std::string type = SubtypeName(o.subtype) + (playable ? "" : " (not playable)");
        GtkTreeIter it;
        gtk_list_store_append(store, &it);
        gtk_list_store_set(store, &it, 0, type.c_str(), 1, sizeText, 2, rateText, 3, playable, -1);
        if (m_current < 0 && haveCurrent && o.subtype == current.subtype &&
            o.width == current.width && o.height == current.height &&
            (current.frameTime == 0 || o.frameTime == current.frameTime))
            m_current = i;
    }
    m_list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    gtk_widget_set_name(m_list, "formats");
    const char* titles[] = {"Format", "Frame size", "Frame rate"};
    for (int c = 0; c < 3; ++c)
        gtk_tree_view_append_column(
            GTK_TREE_VIEW(m_list),
            gtk_tree_view_column_new_with_attributes(titles[c], gtk_cell_renderer_text_new(),
                                                     "text", c, "sensitive", 3, nullptr));
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_list));
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_BROWSE);
    m_building = true;
    if (m_current >= 0) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(m_current, -1);
        gtk_tree_selection_select_path(selection, path);
        gtk_tree_path_free(path);
    }
    m_building = false;
    g_signal_connect(selection, "changed", G_CALLBACK(+[](GtkTreeSelection*, gpointer page) {
                         auto* p = static_cast<CStreamFormatPage*>(page);
                         if (!p->m_building)
                             p->SetDirty(p->Chosen() != p->m_current);
                     }),
                     this);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(scroll, 320, 180);
    gtk_container_add(GTK_CONTAINER(scroll), m_list);
    gtk_box_pack_start(GTK_BOX(box), PageLabel("Output format of the capture pin:"), FALSE, FALSE,
                       4);
    gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);
    if (count == 0)
        gtk_box_pack_start(GTK_BOX(box), PageLabel("The device lists no formats."), FALSE, FALSE,
                           0);
    if (unplayable)
        gtk_box_pack_start(GTK_BOX(box),
                           PageLabel("Formats marked not playable need a decoder that is not "
                                     "installed (for H.264: gstreamer1.0-libav)."),
                           FALSE, FALSE, 0);
}

int CStreamFormatPage::Chosen() const
{
    if (m_list == nullptr)
        return -1;
    GtkTreeModel* model = nullptr;
    GtkTreeIter it;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(m_list)), &model,
                                         &it))
        return -1;
    GtkTreePath* path = gtk_tree_model_get_path(model, &it);
    const int index = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return index;
}

HRESULT CStreamFormatPage::Commit()
{
    const int index = Chosen();
    if (m_config == nullptr || index < 0)
        return S_OK;
    AM_MEDIA_TYPE* mt = nullptr;
    HRESULT hr = m_config->GetStreamCaps(index, &mt, nullptr);
    if (hr == S_OK) {
        hr = m_config->SetFormat(mt);
        DeleteMediaType(mt);
    }
    if (FAILED(hr)) {
        char text[96];
        std::snprintf(text, sizeof text, "The device refused the format (0x%x).",
                      static_cast<unsigned>(hr));
        Say(text, true);
        return hr;
    }
    m_current = index;
    return S_OK;
}

HRESULT CreateStreamFormatPage(REFIID riid, void** ppv)
{
    return HandOutNewObject(new CStreamFormatPage, riid, ppv);
}

const bool g_registered =
    (CoRegisterBuiltinClass(CLSID_OrvexStreamFormatPage, CreateStreamFormatPage), true);

}  // namespace
