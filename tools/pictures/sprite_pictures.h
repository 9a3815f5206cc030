// The eleven sprites that fly across the video. Each is at most 60 pixels
// wide and 20 to 60 high, on pure black, which the game treats as see-through.
#pragma once

#include <opencv2/core.hpp>

namespace pictures {

// Inside an object no pixel's brightest channel falls below this, so that
// nothing there can be taken for the see-through ground.
inline constexpr int kSpriteDarkest = 40;

// The damaging five.
cv::Mat SpriteBomb();
cv::Mat SpriteMissile();
cv::Mat SpriteShell();
cv::Mat SpriteMine();
cv::Mat SpriteRocket();

// The things the player should spare.
cv::Mat SpriteCivilian();
cv::Mat SpriteOilField();
cv::Mat SpriteHouse();
cv::Mat SpriteDollars();
cv::Mat SpriteStar();
cv::Mat SpriteExplosion();

}  // namespace pictures
