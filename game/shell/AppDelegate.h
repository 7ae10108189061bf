// AppDelegate: the application object. The engine calls it when the application
// has finished launching, goes to the background and returns to the foreground.
// It holds no state of its own: everything that lasts lives in the stored settings.
#pragma once

namespace molarix {

class AppDelegate {
  public:
    // Sets the engine up, writes the first-run defaults, starts the music and runs
    // the title screen. Returns true.
    bool applicationDidFinishLaunching();
    // Arms the promotion popup, stops the frame loop and the sound.
    void applicationDidEnterBackground();
    // Restarts the frame loop, and the sound when it is switched on.
    void applicationWillEnterForeground();
    // Adds a promotion popup above everything on the running scene.
    static void callToScene();
};

}  // namespace molarix
