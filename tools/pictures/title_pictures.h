// The two full-screen pictures: the title and the backdrop of the
// end-of-game tally.
#pragma once

#include <opencv2/core.hpp>

namespace pictures {

// The title, 640 x 480: the game's name over a burning town, wire and a tank.
cv::Mat DrawTitle();

// The game writes its tally in white over the end-of-game backdrop, in its
// own pixels: small lines from row 100 down and the score line below them.
// The rows from kTallyTop to kTallyBottom are kept dark and nearly even so
// the white text reads.
inline constexpr int kTallyTop = 84;
inline constexpr int kTallyBottom = 420;
// Wide enough for the widest line (the score line, 718 pixels at the game's
// scale 1.0) with a margin, and 4:3 like the frames it is stretched to: at
// 640 x 480 the tally is drawn at 5/6 of its size, at 352 x 288 at 0.46.
inline const cv::Size kGameOverSize(768, 576);

cv::Mat DrawGameOver();

}  // namespace pictures
