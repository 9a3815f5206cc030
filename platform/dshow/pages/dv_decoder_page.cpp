// The DV decoder page: the display size (full, half, quarter, DC), set on
// the decoder when the page is applied. Widget names (for tests): the
// radio buttons are "Full", "Half", "Quarter" and "DC".
#include "com/com.h"
#include "dshow/pages/page_base.h"

namespace {

struct Choice {
    int value;
    const char* name;
    const char* label;
};
constexpr Choice kChoices[] = {
    {DVRESOLUTION_FULL, "Full", "Full size"},
    {DVRESOLUTION_HALF, "Half", "Half size (each side halved)"},
    {DVRESOLUTION_QUARTER, "Quarter", "Quarter size (each side a quarter)"},
    {DVRESOLUTION_DC, "DC", "DC (each side an eighth)"},
};

class CDVDecoderPage final : public CPropertyPageBase {
public:
    CDVDecoderPage() : CPropertyPageBase("DV Decoder") {}
    ~CDVDecoderPage() override { SafeRelease(m_decoder); }

protected:
    void Build(GtkWidget* box) override
    {
        m_decoder = Object<IIPDVDec>(IID_IIPDVDec);
        gtk_container_set_border_width(GTK_CONTAINER(box), 8);
        int current = 0;
        if (m_decoder)
            m_decoder->get_IPDisplay(&current);
        gtk_box_pack_start(GTK_BOX(box), PageLabel("Display size:"), FALSE, FALSE, 4);
        GSList* group = nullptr;
        for (int i = 0; i < 4; ++i) {
            m_buttons[i] = gtk_radio_button_new_with_label(group, kChoices[i].label);
            group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(m_buttons[i]));
            gtk_widget_set_name(m_buttons[i], kChoices[i].name);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_buttons[i]),
                                         kChoices[i].value == current);
            gtk_box_pack_start(GTK_BOX(box), m_buttons[i], FALSE, FALSE, 0);
        }
        for (GtkWidget* b : m_buttons)
            g_signal_connect(b, "toggled", G_CALLBACK(+[](GtkToggleButton*, gpointer page) {
                                 static_cast<CDVDecoderPage*>(page)->SetDirty(true);
                             }),
                             this);
    }
    HRESULT Commit() override
    {
        for (int i = 0; i < 4; ++i)
            if (m_decoder && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_buttons[i])))
                return m_decoder->put_IPDisplay(kChoices[i].value);
        return S_OK;
    }
    void Forget() override
    {
        for (GtkWidget*& b : m_buttons) b = nullptr;
        SafeRelease(m_decoder);
    }

private:
    IIPDVDec* m_decoder = nullptr;
    GtkWidget* m_buttons[4] = {};
};

HRESULT CreateDVDecoderPage(REFIID riid, void** ppv)
{
    return HandOutNewObject(new CDVDecoderPage, riid, ppv);
}

const bool g_registered =
    (CoRegisterBuiltinClass(CLSID_OrvexDVDecoderPage, CreateDVDecoderPage), true);

}  // namespace
