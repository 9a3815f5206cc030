// The device controls page: every control of the device's list, integers
// as sliders showing their value, booleans as check boxes, menus as combo
// boxes, actions as buttons; a "Default" button. A change reaches the device
// at once; controls the device marks inactive (and those it only reports)
// are greyed, and follow when that changes. A change the device refuses
// leaves the control at the value the device reports and says why.
// Widget names (for tests): each control's widget has the control's name,
// the button is "Default".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "com/com.h"
#include "dshow/devices/control_rules.h"
#include "dshow/pages/page_base.h"

namespace {

class CDeviceControlsPage final : public CPropertyPageBase {
public:
    CDeviceControlsPage() : CPropertyPageBase("Device Controls") {}
    ~CDeviceControlsPage() override { SafeRelease(m_controls); }

protected:
    void Build(GtkWidget* box) override;
    HRESULT Commit() override;
    void Revert() override;
    void Forget() override
    {
        m_widgets.clear();
        SafeRelease(m_controls);
    }
    HRESULT Poll() override;

private:
    struct Row {
        OrvexControlInfo info;
        GtkWidget* widget;
    };

    std::vector<OrvexControlInfo> Read(HRESULT* result = nullptr);
    // Shows the device's values and states without reacting to them.
    void Refresh();
    void Changed(Row& row);
    long Shown(const Row& row) const;
    void Show(Row& row, long value);
    // Sets every value of the list that may be written, in the order of
    // the control rules (the values the device takes now, the modes, then
    // the values the modes made active).
    void SetAll(const std::vector<OrvexControlInfo>& values);
    void Defaults();

    IOrvexDeviceControls* m_controls = nullptr;
    std::vector<Row> m_widgets;
    std::vector<OrvexControlInfo> m_saved;  // as built or last applied
    bool m_updating = false;
};

std::vector<OrvexControlInfo> CDeviceControlsPage::Read(HRESULT* result)
{
    std::vector<OrvexControlInfo> list;
    const HRESULT hr = m_controls ? m_controls->GetControls(&list) : S_OK;
    if (FAILED(hr))
        list.clear();
    if (result)
        *result = hr;
    return list;
}

// Whether the page would show anything otherwise than it does.
bool SameState(const OrvexControlInfo& a, const OrvexControlInfo& b)
{
    return a.id == b.id && a.value == b.value && a.inactive == b.inactive &&
           a.readOnly == b.readOnly;
}

HRESULT CDeviceControlsPage::Poll()
{
    HRESULT hr = S_OK;
    const std::vector<OrvexControlInfo> now = Read(&hr);
    if (FAILED(hr))
        return hr;
    bool same = now.size() == m_widgets.size();
    for (std::size_t i = 0; same && i < now.size(); ++i)
        same = SameState(now[i], m_widgets[i].info);
    if (!same)
        Refresh();
    return S_OK;
}

void CDeviceControlsPage::Build(GtkWidget* box)
{
    m_controls = Object<IOrvexDeviceControls>(IID_IOrvexDeviceControls);
    m_saved = Read();
    gtk_container_set_border_width(GTK_CONTAINER(box), 8);
    if (m_saved.empty()) {
        gtk_box_pack_start(GTK_BOX(box), PageLabel("This device has no controls."), FALSE, FALSE,
                           0);
        return;
    }
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    m_widgets.reserve(m_saved.size());
    int y = 0;
    for (const OrvexControlInfo& c : m_saved) {
        GtkWidget* w = nullptr;
        switch (c.type) {
            case OrvexControl_Integer:
                w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, double(c.minimum),
                                             double(c.maximum), double(c.step > 0 ? c.step : 1));
                gtk_scale_set_digits(GTK_SCALE(w), 0);
                gtk_scale_set_draw_value(GTK_SCALE(w), TRUE);
                gtk_scale_set_value_pos(GTK_SCALE(w), GTK_POS_RIGHT);
                gtk_widget_set_size_request(w, 220, -1);
                break;
            case OrvexControl_Boolean:
                w = gtk_check_button_new();
                break;
            case OrvexControl_Menu:
                w = gtk_combo_box_text_new();
                for (const OrvexControlMenuItem& m : c.menu)
                    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(w),
                                              std::to_string(m.value).c_str(), m.name.c_str());
                break;
            case OrvexControl_Button:
                w = gtk_button_new_with_label("Press");
                break;
        }
        gtk_widget_set_name(w, c.name.c_str());
        gtk_widget_set_hexpand(w, TRUE);
        gtk_grid_attach(GTK_GRID(grid), PageLabel(c.name.c_str()), 0, y, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), w, 1, y, 1, 1);
        ++y;
        m_widgets.push_back({c, w});
    }
    gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);
    Refresh();
    for (Row& row : m_widgets) {
        const char* signal = GTK_IS_RANGE(row.widget)           ? "value-changed"
                             : GTK_IS_TOGGLE_BUTTON(row.widget) ? "toggled"
                             : GTK_IS_COMBO_BOX(row.widget)     ? "changed"
                                                                : "clicked";
        g_signal_connect(row.widget, signal, G_CALLBACK(+[](GtkWidget*, gpointer data) {
                             auto* r = static_cast<Row*>(data);
                             auto* page = static_cast<CDeviceControlsPage*>(
                                 g_object_get_data(G_OBJECT(r->widget), "orvex-page"));
                             page->Changed(*r);
                         }),
                         &row);
        g_object_set_data(G_OBJECT(row.widget), "orvex-page", this);
    }
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    GtkWidget* defaults = gtk_button_new_with_label("Default");
    gtk_widget_set_name(defaults, "Default");
    g_signal_connect(defaults, "clicked", G_CALLBACK(+[](GtkButton*, gpointer page) {
                         static_cast<CDeviceControlsPage*>(page)->Defaults();
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(buttons), defaults);
    gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 8);
}

long CDeviceControlsPage::Shown(const Row& row) const
{
    if (GTK_IS_RANGE(row.widget))
        return std::lround(gtk_range_get_value(GTK_RANGE(row.widget)));
    if (GTK_IS_TOGGLE_BUTTON(row.widget))
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(row.widget)) ? 1 : 0;
    if (!GTK_IS_COMBO_BOX(row.widget))
        return row.info.value;
    const char* id = gtk_combo_box_get_active_id(GTK_COMBO_BOX(row.widget));
    return id ? std::atol(id) : row.info.value;
}

void CDeviceControlsPage::Show(Row& row, long value)
{
    if (GTK_IS_RANGE(row.widget))
        gtk_range_set_value(GTK_RANGE(row.widget), double(value));
    else if (GTK_IS_TOGGLE_BUTTON(row.widget))
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(row.widget), value != 0);
    else if (GTK_IS_COMBO_BOX(row.widget))
        gtk_combo_box_set_active_id(GTK_COMBO_BOX(row.widget), std::to_string(value).c_str());
}

// Why the device refused a value, for the page's line.
std::string Reason(HRESULT hr, const OrvexControlInfo& c)
{
    if (hr == E_ACCESSDENIED)
        return c.readOnly ? "read-only" : "inactive now";
    if (hr == E_INVALIDARG)
        return "out of range";
    if (hr == HRESULT_FROM_WIN32(ERROR_BUSY))
        return "busy";
    if (DeviceGone(hr))
        return "the device is gone";
    char text[32];
    std::snprintf(text, sizeof text, "error 0x%x", static_cast<unsigned>(hr));
    return text;
}

void CDeviceControlsPage::Refresh()
{
    HRESULT hr = S_OK;
    const std::vector<OrvexControlInfo> now = Read(&hr);
    if (DeviceGone(hr)) {
        CloseSheet();
        return;
    }
    m_updating = true;
    for (Row& row : m_widgets)
        for (const OrvexControlInfo& c : now)
            if (c.id == row.info.id) {
                row.info = c;
                Show(row, c.value);
                gtk_widget_set_sensitive(row.widget, !c.inactive && !c.readOnly);
            }
    m_updating = false;
}

void CDeviceControlsPage::Changed(Row& row)
{
    if (m_updating || m_controls == nullptr)
        return;
    const bool action = row.info.type == OrvexControl_Button;
    const long value = action ? 1 : Shown(row);
    if (!action && value == row.info.value)
        return;
    const HRESULT hr = m_controls->SetControl(row.info.id, value);
    if (FAILED(hr)) {
        char text[160];
        if (action)
            std::snprintf(text, sizeof text, "%s: the device refused it (%s).",
                          row.info.name.c_str(), Reason(hr, row.info).c_str());
        else
            std::snprintf(text, sizeof text, "%s: the device refused %ld (%s).",
                          row.info.name.c_str(), value, Reason(hr, row.info).c_str());
        Say(text, true);
    } else if (action) {
        Say("", false);
    } else {
        Say("", false);
        SetDirty(true);
    }
    Refresh();
}

void CDeviceControlsPage::SetAll(const std::vector<OrvexControlInfo>& values)
{
    if (m_controls == nullptr)
        return;
    std::vector<ControlWrite> writes;
    for (const OrvexControlInfo& c : values) writes.push_back({c.id, c.value});
    WriteControls(m_controls, writes, nullptr);
}

void CDeviceControlsPage::Defaults()
{
    std::vector<OrvexControlInfo> values = Read();
    for (OrvexControlInfo& c : values) c.value = c.defaultValue;
    SetAll(values);
    Say("", false);
    SetDirty(true);
    Refresh();
}

HRESULT CDeviceControlsPage::Commit()
{
    m_saved = Read();
    return S_OK;
}

void CDeviceControlsPage::Revert()
{
    SetAll(m_saved);
    Refresh();
}

HRESULT CreateDeviceControlsPage(REFIID riid, void** ppv)
{
    return HandOutNewObject(new CDeviceControlsPage, riid, ppv);
}

const bool g_registered =
    (CoRegisterBuiltinClass(CLSID_OrvexDeviceControlsPage, CreateDeviceControlsPage), true);

}  // namespace
