// The crossbar page: the inputs (name and type), the routed one selected.
// Choosing one routes it at once (where the device had to stop capturing to
// switch, the page says so). Widget names (for tests): the list is
// "inputs", a GtkTreeView with one row per input.
#include <string>

#include "com/com.h"
#include "dshow/devices/input_crossbar.h"
#include "dshow/pages/page_base.h"

namespace {

class CCrossbarPage final : public CPropertyPageBase {
public:
    CCrossbarPage() : CPropertyPageBase("Crossbar") {}
    ~CCrossbarPage() override { SafeRelease(m_crossbar); }

protected:
    void Build(GtkWidget* box) override;
    HRESULT Commit() override
    {
        m_saved = Routed();
        return S_OK;
    }
    void Revert() override
    {
        if (m_crossbar && m_saved >= 0)
            m_crossbar->Route(0, m_saved);
    }
    void Forget() override
    {
        m_list = nullptr;
        SafeRelease(m_crossbar);
    }
    HRESULT Poll() override;

private:
    long Routed() const
    {
        long input = -1;
        if (m_crossbar == nullptr || FAILED(m_crossbar->get_IsRoutedTo(0, &input)))
            return -1;
        return input;
    }
    void Chosen();
    void Select(long input);

    IAMCrossbar* m_crossbar = nullptr;
    GtkWidget* m_list = nullptr;
    long m_saved = -1;  // as built or last applied
    bool m_building = false;
};

void CCrossbarPage::Build(GtkWidget* box)
{
    m_crossbar = Object<IAMCrossbar>(IID_IAMCrossbar);
    gtk_container_set_border_width(GTK_CONTAINER(box), 8);
    m_saved = Routed();
    long outputs = 0, inputs = 0;
    if (m_crossbar)
        m_crossbar->get_PinCounts(&outputs, &inputs);
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    for (long i = 0; i < inputs; ++i) {
        const char* name = nullptr;
        const char* type = nullptr;
        m_crossbar->get_PinName(TRUE, i, &name);
        m_crossbar->get_PinType(TRUE, i, &type);
        GtkTreeIter it;
        gtk_list_store_append(store, &it);
        gtk_list_store_set(store, &it, 0, name ? name : "", 1, type ? type : "", -1);
    }
    m_list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    gtk_widget_set_name(m_list, "inputs");
    const char* titles[] = {"Input", "Type"};
    for (int c = 0; c < 2; ++c)
        gtk_tree_view_append_column(
            GTK_TREE_VIEW(m_list),
            gtk_tree_view_column_new_with_attributes(titles[c], gtk_cell_renderer_text_new(),
                                                     "text", c, nullptr));
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_list));
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_BROWSE);
    Select(m_saved);
    g_signal_connect(selection, "changed", G_CALLBACK(+[](GtkTreeSelection*, gpointer page) {
                         static_cast<CCrossbarPage*>(page)->Chosen();
                     }),
                     this);
    gtk_widget_set_size_request(m_list, 260, -1);
    gtk_box_pack_start(GTK_BOX(box), PageLabel("Video input routed to the decoder:"), FALSE, FALSE,
                       4);
    gtk_box_pack_start(GTK_BOX(box), m_list, TRUE, TRUE, 0);
}

void CCrossbarPage::Select(long input)
{
    long outputs = 0, inputs = 0;
    if (m_crossbar == nullptr || m_list == nullptr || input < 0 ||
        FAILED(m_crossbar->get_PinCounts(&outputs, &inputs)) || input >= inputs)
        return;
    m_building = true;
    GtkTreePath* path = gtk_tree_path_new_from_indices(int(input), -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(m_list)), path);
    gtk_tree_path_free(path);
    m_building = false;
}

HRESULT CCrossbarPage::Poll()
{
    long input = -1;
    if (m_crossbar == nullptr)
        return S_OK;
    const HRESULT hr = m_crossbar->get_IsRoutedTo(0, &input);
    if (FAILED(hr))
        return hr;
    GtkTreeModel* model = nullptr;
    GtkTreeIter it;
    long shown = -1;
    if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(m_list)), &model,
                                        &it)) {
        GtkTreePath* path = gtk_tree_model_get_path(model, &it);
        shown = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
    }
    if (shown != input)
        Select(input);
    return S_OK;
}

void CCrossbarPage::Chosen()
{
    if (m_building || m_crossbar == nullptr)
        return;
    GtkTreeModel* model = nullptr;
    GtkTreeIter it;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(m_list)), &model,
                                         &it))
        return;
    GtkTreePath* path = gtk_tree_model_get_path(model, &it);
    const long input = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    if (input == Routed())
        return;
    const HRESULT hr = m_crossbar->Route(0, input);
    if (DeviceGone(hr)) {
        CloseSheet();
        return;
    }
    if (FAILED(hr)) {
        Say("The crossbar refused to route that input.", true);
        Select(Routed());
        return;
    }
    // The crossbar said it on standard error already.
    Say(hr == S_FALSE ? kInputSwitchRestartedCapture : "", false);
    SetDirty(input != m_saved);
}

HRESULT CreateCrossbarPage(REFIID riid, void** ppv)
{
    return HandOutNewObject(new CCrossbarPage, riid, ppv);
}

const bool g_registered =
    (CoRegisterBuiltinClass(CLSID_OrvexCrossbarPage, CreateCrossbarPage), true);

}  // namespace
