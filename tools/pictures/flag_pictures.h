// The flags among the target pictures the game paints into the player's
// silhouette, and the banknote that goes with them. Drawn at 4:3 (320 x 240)
// so they fill the silhouette without borders; the designs are simplified to
// their bands and basic emblems.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace pictures {

cv::Mat FlagUsa();
cv::Mat FlagUk();
cv::Mat FlagIran();
cv::Mat FlagIraq();
cv::Mat FlagSyria();
cv::Mat FlagLibya();
cv::Mat FlagNorthKorea();
cv::Mat FlagIsrael();
cv::Mat FlagCuba();
cv::Mat FlagPalestine();
cv::Mat FlagSpain();
cv::Mat FlagPoland();
cv::Mat FlagPakistan();
cv::Mat FlagTurkey();

// Soft folds: light and shade running across the cloth, and a slight ripple.
// The seed sets where the folds fall.
void Cloth(cv::Mat& img, uint64_t seed);

// "Capitalism": a big dollar sign on a banknote, full bleed.
cv::Mat DollarNote();

}  // namespace pictures
