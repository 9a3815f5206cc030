// The user's folders, from one place for every file the programs keep:
// the XDG variables where set and absolute (a relative one is invalid and
// ignored), else folders under the home folder; the home folder is $HOME,
// or the password database's when HOME is unset or not absolute.
#pragma once

#include <string>

#include "win/win.h"

// Empty only when neither HOME nor the password database names one.
WIN_API std::string HomeFolder();
// $XDG_CONFIG_HOME, else <home>/.config; empty without a home folder.
WIN_API std::string UserConfigFolder();
