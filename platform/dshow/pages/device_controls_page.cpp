// The device controls page: every control of the device's list, under a
// heading for each class the driver groups them in (user controls, camera
// controls, ...); integers as a slider with a field beside it to type an
// exact value, booleans as check boxes, menus as combo boxes, actions as
// buttons; a "Default" button. A change reaches the device
// at once; controls the device marks inactive (and those it only reports)
// are greyed, and follow when that changes. A change the device refuses
// leaves the control at the value the device reports and says why.
// Widget names (for tests): each control's widget has the control's name
// (an integer's field the name and " value"), the button is "Default".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        GtkWidget* field;  // an integer's value field; null for the others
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

// The heading of the class a control's id belongs to, as the driver lists
// its controls.
const char* ClassHeading(long id)
{
    switch (static_cast<unsigned long>(id) & 0x0FFF0000ul) {
        case 0x00980000ul:
            return "User Controls";
        case 0x009A0000ul:
            return "Camera Controls";
        case 0x00990000ul:
            return "Codec Controls";
        case 0x009D0000ul:
            return "JPEG Compression Controls";
        case 0x009E0000ul:
            return "Image Source Controls";
        case 0x009F0000ul:
            return "Image Processing Controls";
        default:
            return "Other Controls";
    }
}

// The controls each under its class, the classes in the order they first
// come, the controls of a class in the device's order (a driver lists them
// so; a list that mixes the classes is put in that order).
std::vector<OrvexControlInfo> GroupedByClass(std::vector<OrvexControlInfo> controls)
{
    std::vector<std::string> classes;
    for (const OrvexControlInfo& c : controls)
        if (std::find(classes.begin(), classes.end(), ClassHeading(c.id)) == classes.end())
            classes.emplace_back(ClassHeading(c.id));
    auto rank = [&](const OrvexControlInfo& c) {
        return std::find(classes.begin(), classes.end(), ClassHeading(c.id)) - classes.begin();
    };
    std::stable_sort(
        controls.begin(), controls.end(),
        [&](const OrvexControlInfo& a, const OrvexControlInfo& b) { return rank(a) < rank(b); });
    return controls;
}

// Page Up and Page Down move an integer a tenth of its range, in whole steps.
double PageStep(const OrvexControlInfo& c)
{
    const double step = c.step > 0 ? double(c.step) : 1.0;
    const double tenth = (double(c.maximum) - double(c.minimum)) / 10.0;
    return std::max(step, std::round(tenth / step) * step);
}

// An integer control: a slider and, beside it, a field showing the value,
// where an exact one is typed; both move one adjustment. The row's widget is
// the slider.
GtkWidget* IntegerControl(const OrvexControlInfo& c, GtkWidget** field)
{
    const double step = c.step > 0 ? double(c.step) : 1.0;
    GtkAdjustment* range = gtk_adjustment_new(double(c.value), double(c.minimum), double(c.maximum),
                                              step, PageStep(c), 0);
    GtkWidget* slider = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, range);
    gtk_scale_set_digits(GTK_SCALE(slider), 0);
    gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
    gtk_widget_set_size_request(slider, 200, -1);
    *field = gtk_spin_button_new(range, step, 0);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(*field), TRUE);
    gtk_spin_button_set_snap_to_ticks(GTK_SPIN_BUTTON(*field), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(*field), 7);
    gtk_entry_set_alignment(GTK_ENTRY(*field), 1.0);
    gtk_entry_set_activates_default(GTK_ENTRY(*field), FALSE);
    gtk_widget_set_name(*field, (c.name + " value").c_str());
    return slider;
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
    // The rows stand grouped by class, not in the device's order.
    bool same = now.size() == m_widgets.size();
    for (std::size_t i = 0; same && i < now.size(); ++i) {
        same = false;
        for (const Row& row : m_widgets) same = same || SameState(now[i], row.info);
    }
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
    const char* heading = nullptr;
    for (const OrvexControlInfo& c : GroupedByClass(m_saved)) {
        if (const char* h = ClassHeading(c.id);
            heading == nullptr || std::strcmp(h, heading) != 0) {
            heading = h;
            GtkWidget* title = gtk_label_new(nullptr);
            gchar* markup = g_markup_printf_escaped("<b>%s</b>", heading);
            gtk_label_set_markup(GTK_LABEL(title), markup);
            g_free(markup);
            gtk_label_set_xalign(GTK_LABEL(title), 0);
            gtk_widget_set_margin_top(title, y == 0 ? 0 : 8);
            gtk_grid_attach(GTK_GRID(grid), title, 0, y++, 3, 1);
        }
        GtkWidget* w = nullptr;
        GtkWidget* field = nullptr;
        switch (c.type) {
            case OrvexControl_Integer:
                w = IntegerControl(c, &field);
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
        if (field)
            gtk_grid_attach(GTK_GRID(grid), field, 2, y, 1, 1);
        ++y;
        m_widgets.push_back({c, w, field});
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
                if (row.field)
                    gtk_widget_set_sensitive(row.field, !c.inactive && !c.readOnly);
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
