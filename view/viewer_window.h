// orvex-view's window: the capture library's video in a resizable window,
// with a context menu and a few keys. Written against orvex.h alone, as any
// host of the library would be, it pushes two filters: its own deinterlace
// filter (off until a mode is chosen) and, above it, the library's snapshot
// filter, so that a snapshot holds the picture as it is shown.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <string>

#include "deinterlace_filter.h"
#include "orvex.h"

// The library's snapshot filter, counting the frames it tried to write, so
// that the window can say what became of a snapshot.
class ViewerSnapshot final : public CSaveBitmapFilter {
public:
    int Attempts() const { return attempts_.load(std::memory_order_acquire); }
    bool Pending() const { return m_bSaveRequested.load(std::memory_order_acquire) != 0; }
    // The size of a whole file of the current frame geometry.
    static long long FileSize()
    {
        return 54 + static_cast<long long>(imageWidthStep) * imageHeight;
    }

protected:
    void Transform(unsigned char* frame) override;

private:
    std::atomic<int> attempts_{0};
};

class ViewerWindow {
public:
    static constexpr int kDeinterlaceOff = -1;

    // Opens the window and starts capture from `device` at the size nearest
    // to width x height that it accepts. The library reports its failures
    // itself; the window then stays black. restartOnDemo: what the Devices
    // menu's "Demo Camera" does, offered while there is no device.
    ViewerWindow(int device, int width, int height, std::function<void()> restartOnDemo = {});
    // Stops capture, then closes the window.
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    GtkWidget* Widget() const { return window_; }
    GtkWidget* Menu() const { return menu_; }

    // What the menu and the keys do. Once the next frame is written, the
    // title says "Saved PATH" (or "Could not save PATH") for a few seconds,
    // and standard error says it once.
    void Snapshot();
    void ChooseSnapshotFile();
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
    // Watches for the frame that answers the snapshot asked for just now:
    // the first write tried after attemptsBefore writes.
    void WatchSnapshot(int attemptsBefore);
    bool CheckSnapshot();  // the watch's tick; false once it is over
    void ShowNote(const std::string& note);

    GtkWidget* window_ = nullptr;
    GtkWidget* menu_ = nullptr;
    GtkWidget* crossbarItem_ = nullptr;
    GtkWidget* holdItem_ = nullptr;
    CDeinterlaceFilter deinterlace_;
    ViewerSnapshot snapshot_;
    // The snapshot being watched for: its file, when it was asked for, and
    // the writes tried before.
    std::string snapshotPath_;
    gint64 snapshotAsked_ = 0;
    int snapshotAttempts_ = 0;
    guint snapshotWatch_ = 0;
    guint noteTimer_ = 0;  // puts the title back
    std::function<void()> restartOnDemo_;
};
