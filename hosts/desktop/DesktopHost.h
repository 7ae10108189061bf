// DesktopHost: the ways the desktop program plays the game: in a window, or
// headless, printing the host messages as the game sends them.
#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "hosts/desktop/Options.h"

namespace molarix {

// Plays in a window until it is closed or the game ends. Returns the exit status;
// sets `noDisplay` (and returns 1) when no window can be opened.
int runWindow(const Options& options, bool& noDisplay);
// Runs `options.seconds` of game time without a window.
int runHeadless(const Options& options);
// The content folder the options name, else the one beside the program.
std::string contentDirOf(const Options& options);
// The game's surface in a window of `pixels`: the largest 3:4 portrait rectangle in it.
mx::Size portraitSurface(mx::Size pixels);
// Whether a message's envelope is the game's "getInformationOfDevice" request.
bool isDeviceRequest(const std::string& json);
// The host's answer to "getInformationOfDevice": the name only, no device data.
std::string deviceInformationReply();

}  // namespace molarix
