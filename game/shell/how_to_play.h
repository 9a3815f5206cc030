// How to play, in the words --help, the About box and the README use.
#pragma once

inline constexpr const char* kHowToPlay =
    "How to play:\n"
    "  Step out of view at the start: the game takes a picture of the empty room.\n"
    "  Walk in: the camera cuts you out of that picture, and your body plays.\n"
    "  Wave a hand inside a grey box to press it.\n"
    "  Hit the targets with your body.\n"
    "  r takes a new picture of the empty room (step out first); F: full screen.\n"
    "  Right-click the window for its menu.\n";
