// The setup dialog: the game's tuning values and display switches, edited
// live while the game runs, and saved to the parameter file by "SAVE".
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <utility>
#include <vector>

#include "common/setup_params.h"

class CGameFilter;

// Control ids of the dialog, as the rest of the program knows them.
enum SetupControl : int {
    kSetupOk = 1,
    kSetupCancel = 2,
    kSetupY = 1002,
    kSetupU = 1003,
    kSetupV = 1004,
    kSetupApply = 1005,
    kSetupReset = 1006,
    kSetupDilIterations = 1007,
    kSetupDilate = 1009,
    kSetupMultipleShapes = 1010,
    kSetupErode = 1011,
    kSetupShowMask = 1012,
    kSetupShowPlain = 1013,
    kSetupFlip = 1014,
    kSetupAutoReset = 1015,
    kSetupResetTime = 1016,
    kSetupSensitivity = 1017,
    kSetupButtonThresh = 1018,
    kSetupSave = 1019,
    kSetupCleanSize = 1020,
};

// The order Tab takes through the controls, the first focused at opening.
inline constexpr int kSetupFocusOrder[] = {
    kSetupY,
    kSetupU,
    kSetupV,
    kSetupDilIterations,
    kSetupSensitivity,
    kSetupButtonThresh,
    kSetupCleanSize,
    kSetupDilate,
    kSetupErode,
    kSetupFlip,
    kSetupMultipleShapes,
    kSetupAutoReset,
    kSetupResetTime,
    kSetupShowMask,
    kSetupShowPlain,
    kSetupOk,
    kSetupCancel,
    kSetupApply,
    kSetupReset,
    kSetupSave,
};

class SetupDialog {
public:
    explicit SetupDialog(CGameFilter& game);
    ~SetupDialog();
    SetupDialog(const SetupDialog&) = delete;
    SetupDialog& operator=(const SetupDialog&) = delete;

    // Reverts the live values to the saved ones, shows them and runs the
    // dialog modally, the focus on its first field. Returns 1 for "OK" (or
    // Enter), 2 for "Cancel" (or Escape, or closing it).
    int Run(GtkWindow* parent = nullptr);

    GtkWidget* Window() const { return dialog_; }
    GtkWidget* Control(int id) const;

    // What the buttons do; public so that the dialog's own handlers and
    // tests driving the real widgets reach the same code.
    void TakeControls(bool withDisplaySwitches);
    void Save();

private:
    // The tuning values the controls show (the display switches aside).
    SetupParams ReadControls() const;
    int CheckValue(int id) const;
    void Build();
    void Fill();
    void Place(GtkWidget* widget, int x, int y, int w, int h);
    GtkWidget* AddNumber(int id, const char* label, int labelX, int labelY, int x, int y);
    void FitLabels();
    void SetFocusOrder();
    void MoveFocus(GtkWindow* window, bool back);
    GtkWidget* AddCheck(int id, const char* text, int x, int y, int w, int h);
    GtkWidget* AddButton(int id, const char* text, int x, int y);
    static void OnClicked(GtkButton* button, gpointer self);

    CGameFilter& game_;
    GtkWidget* dialog_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    std::map<int, GtkWidget*> controls_;
    std::vector<std::pair<GtkWidget*, GtkWidget*>> labelled_;  // label, its field
};

// The text of a number field as the dialog takes it: an unsigned decimal
// number, anything else 0. Values beyond the int range are held at its top.
int ParseUnsignedField(const char* text);
