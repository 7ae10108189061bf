// Backends: builds the engine's configuration for a run: headless (no window, no
// sound card) or drawn through SDL, offscreen or in a real window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Director.h"

namespace mx {
class SdlWindow;
}

namespace molarix {

struct BackendChoice {
    bool sdlRenderer = false;  // draw through SDL's renderer (offscreen unless a window)
    bool sound = false;        // play sound through SDL_mixer
};

// Headless, or drawn offscreen through SDL when `choice.sdlRenderer` is set.
mx::DirectorConfig makeDirectorConfig(const std::string& contentDir, const std::string& dataDir,
                                      const BackendChoice& choice);

// Drawn into a window that the caller keeps open for the director's lifetime; the
// window may get its renderer later, before the first frame.
mx::DirectorConfig makeWindowConfig(const std::string& contentDir, const std::string& dataDir,
                                    mx::SdlWindow& window, bool sound);
// The same for a window that is opened after the director is installed: `window`
// gives it (null until it is open) and is first asked at the first frame.
using WindowToCome = std::function<mx::SdlWindow*()>;
mx::DirectorConfig makeWindowConfig(const std::string& contentDir, const std::string& dataDir,
                                    WindowToCome window, bool sound);

}  // namespace molarix

namespace molarix {

// An SDL renderer drawing into a hidden window, for screenshots without a display.
std::unique_ptr<mx::Renderer> makeOffscreenRenderer(int width, int height);

}  // namespace molarix
