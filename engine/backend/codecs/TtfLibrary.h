// TtfLibrary: SDL_ttf, loaded at the first text rather than when the program starts:
// it pulls in FreeType, HarfBuzz and GLib, whose loading would otherwise delay the
// first frame. A host can load it ahead on a thread of its own once its first frame
// is shown (preloadTextLibrary in Codecs.h), so that the first text does not wait.
#pragma once

#include <SDL_ttf.h>

#include <string>

namespace mx {

struct TtfLibrary {
    // Loaded once for the process, on first use from any thread (a second caller waits
    // for the first); null with `error` when it cannot be had.
    static const TtfLibrary* get(std::string& error);

    decltype(&::TTF_Init) init = nullptr;
    decltype(&::TTF_Quit) quit = nullptr;
    decltype(&::TTF_OpenFontRW) openFontRw = nullptr;
    decltype(&::TTF_CloseFont) closeFont = nullptr;
    decltype(&::TTF_SetFontWrappedAlign) setFontWrappedAlign = nullptr;
    decltype(&::TTF_RenderUTF8_Blended_Wrapped) renderUtf8BlendedWrapped = nullptr;
    decltype(&::TTF_SizeUTF8) sizeUtf8 = nullptr;
};

}  // namespace mx
