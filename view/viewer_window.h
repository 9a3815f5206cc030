// orvex-view's window: the capture library's video in a resizable window,
// with a context menu and a few keys. Written against orvex.h alone, as any
// host of the library would be, it pushes two filters: its own deinterlace
// filter (off until a mode is chosen) and, above it, the library's snapshot
// filter, so that a snapshot holds the picture as it is shown.
#pragma once

#include <gtk/gtk.h>

#include "deinterlace_filter.h"
#include "orvex.h"

class ViewerWindow {
public:
    static constexpr int kDeinterlaceOff = -1;

    // Opens the window and starts capture from `device` at the size nearest
    // to width x height that it accepts. The library reports its failures
    // itself; the window then stays black.
    ViewerWindow(int device, int width, int height);
    // Stops capture, then closes the window.
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    GtkWidget* Widget() const { return window_; }
    GtkWidget* Menu() const { return menu_; }

    // What the menu and the keys do.
    void Snapshot() { snapshot_.SaveBitmap(); }
    void ChooseSnapshotFile() { snapshot_.ShowSaveFileDlg(); }
    // kDeinterlaceOff, or a CDeinterlaceFilter::Mode.
    void SetDeinterlace(int mode);
    void ChooseDevice(int index);
    // Ends the main loop the viewer runs in (the window stays until the
    // viewer goes).
    static void Quit();

private:
    void BuildMenu();
    void ShowTitle();
    void ShowHold();  // the hold item as the library's hold stands
    bool OnKey(const GdkEventKey* event);

    GtkWidget* window_ = nullptr;
    GtkWidget* menu_ = nullptr;
    GtkWidget* crossbarItem_ = nullptr;
    GtkWidget* holdItem_ = nullptr;
    CDeinterlaceFilter deinterlace_;
    CSaveBitmapFilter snapshot_;
};
