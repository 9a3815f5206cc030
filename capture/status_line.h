// What a player can do after a box they cannot act on: one line on standard
// error ("orvex: " before it), and the same line at the bottom of the host
// window's client area, over the picture or the black, once the box is
// closed. Never a further box. UI thread.
#pragma once

#include <string>

// After "No Capture Devices Found!" and "Incorrect Capture Device!".
inline constexpr char kNoCameraHint[] =
    "no camera found: start with --demo to play on the demo camera, or choose Demo Camera in "
    "the Devices menu";

enum class StatusLasts {
    UntilCaptureRuns,  // until capture runs again (or another line comes)
    AFewSeconds,       // capture runs already: long enough to be read
};

// Says text and shows it. Without a window (headless, or a host whose
// client area is laid out by itself) only the line on standard error.
void orvexTellPlayer(const std::string& text, StatusLasts lasts);
// Capture runs again: a line that lasted until then goes.
void orvexCaptureRunsAgain();
// The library lets go of the window (orvexFinalize): any line goes.
void orvexForgetStatus();

// What to do about a frame-tap module that could not be created: the
// command that registers it, with the program's own folder where the tool
// and the module lie beside the program (a build, an installed game).
std::string orvexRegisterModuleHint();

// What the status line shows for text: the same, its first letter a
// capital (on standard error it follows "orvex: ").
std::string orvexStatusLineFor(const std::string& text);
// For tests: the status line's text while it is shown, else empty.
std::string orvexStatusLineText();
