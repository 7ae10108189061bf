// The window sizes the layout checks run at (two tablets, three phones, the tallest
// and the shortest among them), and the rectangle helpers their checks share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Geometry.h"

namespace molarix {

struct Window {
    int width;
    int height;
};

inline const auto kWindowSizes =
    ::testing::Values(Window{768, 1024}, Window{1536, 2048}, Window{1080, 1920}, Window{1170, 2532},
                      Window{640, 1136});

// "768x1024": the test's name for its window.
inline std::string windowName(const ::testing::TestParamInfo<Window>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The overlap of two rectangles; empty (zero wide or high) where they do not meet.
inline mx::Rect intersection(const mx::Rect& a, const mx::Rect& b) {
    const float x0 = std::max(a.minX(), b.minX());
    const float y0 = std::max(a.minY(), b.minY());
    const float x1 = std::min(a.maxX(), b.maxX());
    const float y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

inline std::string str(const mx::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "x %.1f..%.1f y %.1f..%.1f", r.minX(), r.maxX(), r.minY(),
                  r.maxY());
    return text;
}

}  // namespace molarix
