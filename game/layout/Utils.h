// Utils: turns numbers written for the 768 x 1024 reference layout into numbers for
// the window at hand (horizontal lengths are measured against a width of 728). Every
// call reads the window size from the director again; nothing is cached.
#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace molarix {

class Utils : public mx::Node {
  public:
    // x / 728 of the window width.
    static float getWidth(float x);
    // y / 1024 of the window height (a height of exactly 1136 counts as 960).
    static float getHeight(float y);
    static float getMultiResolutionPointX(float x);
    static float getMultiResolutionPointY(float y);
    // A point of the 768 x 1024 reference surface placed on the window.
    static mx::Vec2 getMultiResolutionPoint(float x, float y);
    // The uniform scale of ordinary sprites and buttons.
    static void makeMultiResolution(mx::Node* node);
    static void makeMultiResolutionForAndroid(mx::Node* node);
    // Stretches a background so that it covers the window exactly.
    static void makeFullSize(mx::Node* node);
};

}  // namespace molarix
