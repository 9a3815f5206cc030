#include "shell/setup_dialog.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "play/game_filter.h"

namespace {

// The layout is given in dialog units: a quarter of the font's mean character
// width across, an eighth of its height down; for the 8-point font below
// about 1.65 and 1.625 pixels.
int ScaleX(int units)
{
    return units * 33 / 20;
}
int ScaleY(int units)
{
    return units * 13 / 8;
}

constexpr int kDialogWidth = 253, kDialogHeight = 162;

// A small font and slim controls, so that the controls fit the cells the
// layout gives them.
constexpr const char* kCompactStyle =
    "* { font-size: 8pt; }"
    "entry { min-height: 0; padding: 1px 3px; }"
    "button { min-height: 0; padding: 1px 4px; }"
    "check { min-height: 12px; min-width: 12px; }";

void ApplyCompactStyle(GtkWidget* widget, GtkCssProvider* css)
{
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                ApplyCompactStyle(child, static_cast<GtkCssProvider*>(data));
            },
            css);
}

// The dialog's fields of the tuning values.
struct SettingControl {
    int id;
    int SetupParams::*field;
    bool isCheck;
};
constexpr SettingControl kSettingControls[] = {
    {kSetupY, &SetupParams::yThresh, false},
    {kSetupU, &SetupParams::uThresh, false},
    {kSetupV, &SetupParams::vThresh, false},
    {kSetupDilIterations, &SetupParams::dilateIterations, false},
    {kSetupSensitivity, &SetupParams::buttonSensitivityPercent, false},
    {kSetupButtonThresh, &SetupParams::buttonThresh, false},
    {kSetupCleanSize, &SetupParams::cleanSize, false},
    {kSetupResetTime, &SetupParams::resetTime, false},
    {kSetupDilate, &SetupParams::dilate, true},
    {kSetupErode, &SetupParams::erode, true},
    {kSetupFlip, &SetupParams::flip, true},
    {kSetupMultipleShapes, &SetupParams::multipleShapes, true},
    {kSetupAutoReset, &SetupParams::autoReset, true},
};

}  // namespace

int ParseUnsignedField(const char* text)
{
    if (text == nullptr)
        return 0;
    std::string s(text);
    // Blanks around the number are allowed; anything else makes it 0.
    const auto first = s.find_first_not_of(" \t");
    const auto last = s.find_last_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    s = s.substr(first, last - first + 1);
    long long value = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
        value = std::min<long long>(value * 10 + (c - '0'), 1LL << 40);
    }
    if (value > 0xFFFFFFFFLL)
        return 0;  // not an unsigned 32-bit number
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

SetupDialog::SetupDialog(CGameFilter& game) : game_(game)
{
    Build();
}

SetupDialog::~SetupDialog()
{
    if (dialog_)
        gtk_widget_destroy(dialog_);
}

GtkWidget* SetupDialog::Control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void SetupDialog::Place(GtkWidget* widget, int x, int y, int w, int h)
{
    gtk_widget_set_size_request(widget, ScaleX(w), ScaleY(h));
    gtk_fixed_put(GTK_FIXED(fixed_), widget, ScaleX(x), ScaleY(y));
}

GtkWidget* SetupDialog::AddNumber(int id, const char* label, int labelX, int labelY, int x, int y)
{
    GtkWidget* text = gtk_label_new(label);
    gtk_fixed_put(GTK_FIXED(fixed_), text, ScaleX(labelX), ScaleY(labelY));
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 5);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);  // Enter answers "OK"
    Place(entry, x, y, 40, 14);
    controls_[id] = entry;
    labelled_.emplace_back(text, entry);
    return entry;
}

// A label whose text, in the dialog's font, runs into its field moves left
// until it ends a few pixels before the field.
void SetupDialog::FitLabels()
{
    constexpr int kGap = 4;
    // Measured shown (a hidden widget asks for no room) and in the dialog's font.
    for (const auto& [label, field] : labelled_) {
        int natural = 0;
        gtk_widget_get_preferred_width(label, nullptr, &natural);
        int labelX = 0, labelY = 0, fieldX = 0;
        gtk_container_child_get(GTK_CONTAINER(fixed_), label, "x", &labelX, "y", &labelY, nullptr);
        gtk_container_child_get(GTK_CONTAINER(fixed_), field, "x", &fieldX, nullptr);
        if (labelX + natural + kGap > fieldX)
            gtk_fixed_move(GTK_FIXED(fixed_), label, std::max(0, fieldX - kGap - natural), labelY);
    }
}

GtkWidget* SetupDialog::AddCheck(int id, const char* text, int x, int y, int w, int h)
{
    GtkWidget* check = gtk_check_button_new_with_label(text);
    Place(check, x, y, w, h);
    controls_[id] = check;
    return check;
}

GtkWidget* SetupDialog::AddButton(int id, const char* text, int x, int y)
{
    GtkWidget* button = gtk_button_new_with_label(text);
    Place(button, x, y, 50, 14);
    g_object_set_data(G_OBJECT(button), "control-id", GINT_TO_POINTER(id));
    g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), this);
    controls_[id] = button;
    return button;
}

void SetupDialog::Build()
{
    dialog_ = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog_), "Dialog");
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog_), FALSE);
    fixed_ = gtk_fixed_new();
    gtk_widget_set_size_request(fixed_, ScaleX(kDialogWidth), ScaleY(kDialogHeight));
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog_))), fixed_);

    GtkWidget* ok = AddButton(kSetupOk, "OK", 196, 7);
    gtk_widget_set_can_default(ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(dialog_), ok);
    AddButton(kSetupCancel, "Cancel", 196, 24);
    AddButton(kSetupApply, "Apply", 196, 45);
    AddButton(kSetupReset, "Reset", 196, 64);
    AddButton(kSetupSave, "SAVE", 196, 81);

    AddNumber(kSetupY, "Y", 7, 15, 42, 15);
    AddNumber(kSetupU, "U", 7, 37, 42, 34);
    AddNumber(kSetupV, "V", 7, 58, 42, 55);
    AddNumber(kSetupDilIterations, "Dil. Iterations", 97, 17, 145, 15);
    AddNumber(kSetupSensitivity, "Button Sensitivity", 90, 34, 145, 33);
    AddNumber(kSetupButtonThresh, "Button Thresh", 94, 52, 145, 50);
    AddNumber(kSetupCleanSize, "CleanSize", 95, 71, 145, 68);
    AddNumber(kSetupResetTime, "ResetTime", 168, 105, 206, 101);

    AddCheck(kSetupDilate, "Dilate", 7, 89, 34, 10);
    AddCheck(kSetupErode, "Erode", 58, 90, 35, 10);
    AddCheck(kSetupFlip, "Flip", 108, 90, 27, 10);
    AddCheck(kSetupMultipleShapes, "Mutltiple shapes", 7, 106, 67, 10);
    AddCheck(kSetupAutoReset, "AutoReset", 107, 106, 49, 10);
    AddCheck(kSetupShowMask, "Show Mask", 7, 127, 53, 10);
    AddCheck(kSetupShowPlain, "Show Plain", 7, 143, 51, 10);

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kCompactStyle, -1, nullptr);
    ApplyCompactStyle(dialog_, css);
    g_object_unref(css);
    gtk_widget_show_all(fixed_);
    FitLabels();
    SetFocusOrder();
}

// Tab goes through the controls in reading order: the colour thresholds,
// then the counts beside them, the switches row by row, the buttons last.
// Left to itself, the fixed layout orders them by height alone, which
// zig-zags between the columns (OK, Y, Dil. Iterations, Cancel, ...); and a
// focus chain set on it stops at the first check button. So Tab and
// Shift+Tab are taken here, before the window's own handling.
void SetupDialog::SetFocusOrder()
{
    g_signal_connect(dialog_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget* window, GdkEventKey* e, gpointer self) -> gboolean {
                         const bool back =
                             e->keyval == GDK_KEY_ISO_Left_Tab ||
                             (e->keyval == GDK_KEY_Tab && (e->state & GDK_SHIFT_MASK));
                         if (e->keyval != GDK_KEY_Tab && !back)
                             return FALSE;
                         static_cast<SetupDialog*>(self)->MoveFocus(GTK_WINDOW(window), back);
                         return TRUE;
                     }),
                     this);
}

void SetupDialog::MoveFocus(GtkWindow* window, bool back)
{
    constexpr int count = static_cast<int>(std::size(kSetupFocusOrder));
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (gtk_window_get_focus(window) == Control(kSetupFocusOrder[i]))
            at = i;
    const int next = at < 0 ? 0 : (at + (back ? count - 1 : 1)) % count;
    gtk_widget_grab_focus(Control(kSetupFocusOrder[next]));
}

void SetupDialog::Fill()
{
    const SetupParams p = game_.Settings();
    for (const SettingControl& c : kSettingControls) {
        if (c.isCheck)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Control(c.id)), p.*c.field == 1);
        else
            gtk_entry_set_text(GTK_ENTRY(Control(c.id)), std::to_string(p.*c.field).c_str());
    }
    // The display switches open unchecked.
    for (int id : {kSetupShowMask, kSetupShowPlain})
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Control(id)), FALSE);
}

int SetupDialog::Run(GtkWindow* parent)
{
    game_.ReadSetupParams();
    Fill();
    gtk_window_set_transient_for(GTK_WINDOW(dialog_), parent);
    gtk_widget_grab_focus(Control(kSetupFocusOrder[0]));
    const int response = gtk_dialog_run(GTK_DIALOG(dialog_));
    gtk_widget_hide(dialog_);
    return response == kSetupOk ? kSetupOk : kSetupCancel;
}

// Counts above their bounds are taken as the bound, shown as such, and said
// on standard error.
SetupParams SetupDialog::ReadControls() const
{
    SetupParams p = game_.Settings();
    for (const SettingControl& c : kSettingControls)
        p.*c.field = c.isCheck ? CheckValue(c.id)
                               : ParseUnsignedField(gtk_entry_get_text(GTK_ENTRY(Control(c.id))));
    std::vector<std::string> notes;
    if (BoundSetupParams(p, &notes)) {
        for (const std::string& note : notes) std::fprintf(stderr, "Setup: %s\n", note.c_str());
        for (const SettingControl& c : kSettingControls)
            if (!c.isCheck)
                gtk_entry_set_text(GTK_ENTRY(Control(c.id)), std::to_string(p.*c.field).c_str());
    }
    return p;
}

int SetupDialog::CheckValue(int id) const
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Control(id))) ? 1 : 0;
}

void SetupDialog::TakeControls(bool withDisplaySwitches)
{
    game_.ApplySettings(ReadControls());
    if (withDisplaySwitches) {
        game_.showMask = CheckValue(kSetupShowMask);
        game_.showPlain = CheckValue(kSetupShowPlain);
    }
}

// The file gets the percentage exactly as typed, not one recomputed from the
// game's factor.
void SetupDialog::Save()
{
    const SetupParams p = ReadControls();
    game_.ApplySettings(p);
    WriteSetupFile(p);  // an unwritable file: nothing written, nothing said
}

void SetupDialog::OnClicked(GtkButton* button, gpointer data)
{
    auto* self = static_cast<SetupDialog*>(data);
    switch (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "control-id"))) {
        case kSetupOk:
            self->TakeControls(true);
            gtk_dialog_response(GTK_DIALOG(self->dialog_), kSetupOk);
            break;
        case kSetupCancel:
            gtk_dialog_response(GTK_DIALOG(self->dialog_), kSetupCancel);
            break;
        case kSetupApply:
            self->TakeControls(true);
            break;
        case kSetupReset:
            self->game_.RequestBackgroundCapture();
            break;
        case kSetupSave:
            self->Save();
            break;
    }
}
