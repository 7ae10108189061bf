#include "game/layout/Utils.h"

#include "engine/core/Director.h"

namespace molarix {
namespace {

mx::Size windowSize() {
    return mx::Director::get().getWinSize();
}

// The window height with the one device exception: 1136 counts as 960.
float adjustedHeight() {
    float h = windowSize().height;
    return h == 1136.0f ? 960.0f : h;
}

}  // namespace

float Utils::getWidth(float x) {
    double fraction = ((double(x) * 100.0) / 728.0) / 100.0;
    return float(fraction * windowSize().width);
}

float Utils::getHeight(float y) {
    double fraction = (double(y) * 100.0 * (1.0 / 1024.0)) / 100.0;
    return float(fraction * adjustedHeight());
}

float Utils::getMultiResolutionPointX(float x) {
    return x * (windowSize().width / 768.0f);
}

float Utils::getMultiResolutionPointY(float y) {
    return y * (windowSize().height / 1024.0f);
}

mx::Vec2 Utils::getMultiResolutionPoint(float x, float y) {
    return {getMultiResolutionPointX(x), getMultiResolutionPointY(y)};
}

void Utils::makeMultiResolution(mx::Node* node) {
    makeMultiResolutionForAndroid(node);
}

void Utils::makeMultiResolutionForAndroid(mx::Node* node) {
    if (windowSize().width == 728.0f) {
        return;
    }
    // The mean of the horizontal and the vertical ratio; the same value either way
    // it is measured, and independent of the node's size.
    float scale = (windowSize().width / 728.0f + adjustedHeight() / 1024.0f) / 2.0f;
    node->setScale(scale);
}

void Utils::makeFullSize(mx::Node* node) {
    mx::Rect box = node->getBoundingBox();
    mx::Size win = windowSize();
    if (box.size.width > 0) {
        node->setScaleX(win.width / box.size.width);
    }
    if (box.size.height > 0) {
        node->setScaleY(win.height / box.size.height);
    }
}

}  // namespace molarix
