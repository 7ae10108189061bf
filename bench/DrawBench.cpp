// Drawing: the engine's renderer against a raw SDL_RenderCopyEx loop drawing the same
// rotated, tinted, alpha-blended sprites, side by side in one process, frame about,
// each frame waited for. Also the draw calls a frame of one texture takes.
#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/Measure.h"
#include "bench/Sections.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/core/RenderList.h"

namespace bench {

namespace {

// A fixed pattern, the same in each run. Alpha runs from 128 to 255, so the sprite needs real
// blending: pixel 130 gets red 910 mod 256 = 142 and alpha 128 + 2 = 130.
mx::TexturePtr spriteTexture() {
    auto t = std::make_shared<mx::Texture>();
    t->id = mx::Texture::nextId();
    t->name = "bench-sprite";
    t->image.width = 64;
    t->image.height = 64;
    t->image.rgba.resize(64 * 64 * 4);
    for (size_t i = 0; i < t->image.rgba.size(); i += 4) {
        const size_t p = i / 4;
        t->image.rgba[i] = uint8_t(p * 7);
        t->image.rgba[i + 1] = uint8_t(p * 3);
        t->image.rgba[i + 2] = 200;
        t->image.rgba[i + 3] = uint8_t(128 + p % 128);
    }
    return t;
}

// The sprite's centre, with y counted upwards, and its clockwise turn in degrees.
struct Placed {
    float x, y, angle;
};

std::vector<Placed> placements(int n) {
    std::vector<Placed> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(
            {float((i * 97) % 704 + 32), float((i * 61) % 960 + 32), float(i * 13 % 360)});
    }
    return out;
}

mx::RenderList engineFrame(const std::vector<Placed>& sprites, const mx::TexturePtr& tex) {
    mx::RenderList frame;
    frame.surface = {768, 1024};
    for (const Placed& s : sprites) {
        // Turned clockwise by `angle` about the sprite's centre, as SDL turns it.
        const float r = -s.angle * float(M_PI) / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        mx::AffineTransform turn{cs, sn, -sn, cs, s.x, s.y};
        // The shift by -32 puts the middle of the 64x64 rectangle on the origin, so the turn is
        // about the centre and not about a corner.
        mx::AffineTransform world = turn.concat(mx::AffineTransform{1, 0, 0, 1, -32, -32});
        // Alpha 220 must stay equal to the alpha mod of the raw texture in drawSection(), or the
        // two loops blend different pictures.
        frame.addRect(tex, world, {64, 64}, mx::Color4B{255, 255, 255, 220});
    }
    return frame;
}

}  // namespace

// Returns 1 when there is nothing to compare, which the parent reports as a failed section. A
// missed budget shows in its row and still returns 0.
int drawSection(const Options& o) {
    std::string error;
    auto renderer = mx::SdlRenderer::offscreen({768, 1024}, error);
    if (!renderer) {
        row("drawing", "no SDL renderer: " + error, "", false);
        return 1;
    }
    SDL_Renderer* raw = nullptr;
    mx::TexturePtr tex = spriteTexture();
    // Looked up once the renderer exists, as SDL finds GL functions through the loaded GL library.
    void (*glFinish)() = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    if (!glFinish) {
        row("drawing", "no glFinish to wait for the driver with", "", false);
        return 1;
    }
    SDL_Texture* rawTex = nullptr;
    const int framesPerRound = o.quick ? 10 : 40;
    const int rounds = o.quick ? 3 : 4 * o.repeats;
    for (int n : {100, 1000}) {
        const std::vector<Placed> sprites = placements(n);
        const mx::RenderList frame = engineFrame(sprites, tex);
        // Done before the clock starts, so the upload isn't charged to the engine's first timed
        // frame.
        renderer->present(frame);  // uploads the texture
        raw = renderer->sdlRenderer();
        // Made in the pass with 100 sprites and used again for 1000. Its pixels, blending,
        // filtering and alpha have to match the engine's sprite for the ratio to mean anything.
        if (!rawTex && raw) {
            rawTex =
                SDL_CreateTexture(raw, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 64, 64);
            SDL_UpdateTexture(rawTex, nullptr, tex->image.rgba.data(), 64 * 4);
            SDL_SetTextureBlendMode(rawTex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(rawTex, SDL_ScaleModeLinear);  // as the engine draws
            SDL_SetTextureAlphaMod(rawTex, 220);
        }
        if (!raw || !rawTex) {
            row("drawing", "no raw SDL renderer to compare with", "", false);
            return 1;
        }
        std::vector<double> ratios, engineMs, rawMs;
        // Engine and raw frames take turns, one each, so that the load of the rest of
        // the machine falls on both alike.
        for (int r = 0; r < rounds; ++r) {
            double engineSum = 0, rawSum = 0;
            for (int f = 0; f < framesPerRound; ++f) {
                const double t0 = nowSeconds();
                renderer->present(frame);  // waits for the driver to finish the frame
                const double t1 = nowSeconds();
                SDL_SetRenderDrawColor(raw, 0, 0, 0, 255);
                SDL_RenderClear(raw);
                for (const Placed& s : sprites) {
                    // SDL wants the top left corner with y counted downwards: a centre at (298,
                    // 642) becomes x = 266 and y = 1024 - 642 - 32 = 350.
                    SDL_FRect dst{s.x - 32, 1024 - s.y - 32, 64, 64};
                    SDL_RenderCopyExF(raw, rawTex, nullptr, &dst, s.angle, nullptr, SDL_FLIP_NONE);
                }
                SDL_RenderPresent(raw);
                // Without this wait the raw time would leave out work still queued in the driver,
                // while the engine's time includes it.
                glFinish();
                const double t2 = nowSeconds();
                engineSum += t1 - t0;
                rawSum += t2 - t1;
            }
            engineMs.push_back(engineSum * 1000 / framesPerRound);
            rawMs.push_back(rawSum * 1000 / framesPerRound);
            // One ratio for each round, from the sums of its frames, so a single slow frame weighs
            // less than it would in a ratio of its own.
            ratios.push_back(engineSum / rawSum);
        }
        // The budget is held against the median of the rounds, so one disturbed round doesn't
        // decide the result.
        const Stats ratio = stats(ratios);
        row("drawing " + std::to_string(n) + " sprites, engine / raw SDL loop",
            show(ratio) + "x (engine " + fixed(stats(engineMs).median) + " ms, raw " +
                fixed(stats(rawMs).median) + " ms)",
            "<= 1.05x", ratio.median <= 1.05);
        row("draw calls for " + std::to_string(n) + " sprites of one texture",
            std::to_string(renderer->drawCalls()), "1", renderer->drawCalls() == 1);
    }
    if (rawTex) {
        // The texture belongs to the engine's SDL renderer, so it has to go before `renderer` is
        // destroyed on return.
        SDL_DestroyTexture(rawTex);
    }
    note(std::string("renderer: ") + renderer->driverName());
    return 0;
}

}  // namespace bench
