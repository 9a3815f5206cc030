// The four caricature portraits among the target pictures the game paints
// into the player's silhouette: 320 x 240, each a face on a poster backdrop.
#pragma once

#include <opencv2/core.hpp>

namespace pictures {

cv::Mat PortraitDarrow();
cv::Mat PortraitUmlev();
cv::Mat PortraitCrovanDelk();
cv::Mat PortraitOstrand();

}  // namespace pictures
