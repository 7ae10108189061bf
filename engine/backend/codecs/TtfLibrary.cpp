/*
 * Fills a table of SDL_ttf function pointers from the shared library, so that callers reach
 * SDL_ttf through the table.
 */
#include "engine/backend/codecs/TtfLibrary.h"

#include "engine/backend/loader/LoadedLibrary.h"

namespace mx {

const TtfLibrary* TtfLibrary::get(std::string& error) {
    return loadOnce<TtfLibrary>(error, [](TtfLibrary& t, std::string& e) {
        std::optional<LoadedLibrary> lib = LoadedLibrary::open(MX_SDL_TTF_LIBRARY, e);
        // The chain stops at the first symbol not found, so a true result means that every pointer
        // is set.
        return lib && lib->find("TTF_Init", t.init, e) && lib->find("TTF_Quit", t.quit, e) &&
               lib->find("TTF_OpenFontRW", t.openFontRw, e) &&
               lib->find("TTF_CloseFont", t.closeFont, e) &&
               lib->find("TTF_SetFontWrappedAlign", t.setFontWrappedAlign, e) &&
               lib->find("TTF_RenderUTF8_Blended_Wrapped", t.renderUtf8BlendedWrapped, e) &&
               lib->find("TTF_SizeUTF8", t.sizeUtf8, e);
    });
}

}  // namespace mx
