// One copy of the program per user and display where the session bus cannot
// say so: the running copy listens on a socket of the abstract namespace
// named for the user and the display (nothing on the disk; it goes with the
// process), and a later copy that finds it there asks it to present its
// window, then ends. Only a peer of the same user is believed, either way.
#pragma once

#include <glib.h>

#include <functional>
#include <string>

class LocalInstance {
public:
    enum class Claim {
        kOurs,         // this copy is the one; onPresent runs when another asks
        kHandedOver,   // a running copy presents its window; this one ends
        kUnavailable,  // neither (the name is another user's, or no socket)
    };

    // display: the display's name, as the toolkit gives it. onPresent runs
    // on the main context's thread.
    LocalInstance(const std::string& display, std::function<void()> onPresent);
    ~LocalInstance();
    LocalInstance(const LocalInstance&) = delete;
    LocalInstance& operator=(const LocalInstance&) = delete;

    Claim Result() const { return claim_; }

private:
    static gboolean OnConnection(int fd, GIOCondition, gpointer self);

    std::function<void()> onPresent_;
    Claim claim_ = Claim::kUnavailable;
    int listening_ = -1;
    guint watch_ = 0;
};
