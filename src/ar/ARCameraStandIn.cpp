/*
 * Builds a one-pixel-wide gradient image as tall as the window in physical pixels, turns it into a
 * texture and stretches the sprite over the window from its lower left corner.
 */
#include "ar/ARCameraStandIn.h"

#include <algorithm>
#include <cmath>

#include "platform/Image.h"
#include "platform/Stage.h"
#include "platform/TextureCache.h"

namespace Velm::AR {

std::shared_ptr<Platform::Sprite> createCameraStandIn() {
    auto& stage = Platform::Stage::getInstance();
    const Platform::Size win = stage.getWinSize();
    const float scale = stage.getContentScaleFactor();
    // One column of pixels, stretched across: the gradient only runs top to bottom.
    const int rows = std::max(1, static_cast<int>(std::lround(win.height * scale)));
    Platform::Image image(1, rows);
    for (int y = 0; y < rows; ++y) {
        const float t = rows > 1 ? static_cast<float>(y) / (rows - 1) : 0.0f;
        // Runs from 176 in the first row to 80 in the last; blue is 6 higher, so the ends are 182
        // and 86.
        const auto v = static_cast<std::uint8_t>(std::lround(176 - 96 * t));
        image.setPixel(0, y, {v, v, static_cast<std::uint8_t>(std::min(255, v + 6)), 255});
    }
    // The name carries the row count, so that gradients of different heights do not share one
    // cache entry.
    auto texture = stage.getTextureCache().addImage(image, "ar_camera_stand_in_" + std::to_string(rows));
    auto sprite = Platform::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Platform::Vec2(0.0f, 0.0f));
    sprite->setPosition(Platform::Vec2(0.0f, 0.0f));
    const Platform::Size size = sprite->getContentSize();
    if (size.width > 0 && size.height > 0) sprite->setScale(win.width / size.width, win.height / size.height);
    return sprite;
}

} // namespace Velm::AR
