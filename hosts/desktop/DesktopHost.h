// DesktopHost: the ways the desktop program plays the game: in a window, or
// headless, printing the host messages as the game sends them.
#pragma once

#include <string>

#include "hosts/desktop/Options.h"

namespace molarix {

// Plays in a window until it is closed or the game ends. Returns the exit status;
// sets `noDisplay` (and returns 1) when no window can be opened.
int runWindow(const Options& options, bool& noDisplay);
// Runs `options.seconds` of game time without a window.
int runHeadless(const Options& options);
// The host's answer to "getInformationOfDevice".
std::string deviceInformationReply(int width, int height);

}  // namespace molarix
