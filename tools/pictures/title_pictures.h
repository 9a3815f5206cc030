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
inline const cv::Size kGameOverSize(1024, 768);

cv::Mat DrawGameOver();

}  // namespace pictures
