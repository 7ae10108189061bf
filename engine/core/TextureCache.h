// TextureCache: each content picture is read once and shared. Its size comes from
// its header at once, so layout never waits for pixels; its pixels are decoded ahead
// of need (on the decoder's workers where the backend has them) and uploaded a few
// per frame; a picture a frame needs before its pixels are in is decoded at once.
// A missing or broken file is logged once, with its reason, and gives a visible
// placeholder of a fixed size.
//
// The plan: for each screen (by class name), the pictures asked for while it runs,
// its own later ones and those that build the screen after it. When a screen starts,
// its planned pictures are loaded ahead and kept; at the next screen change every
// picture that no running screen uses and the plan does not name is dropped. A plan
// is read from the content folder and learned as the game runs.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Backend.h"
#include "engine/core/Texture.h"

namespace mx {

class Files;
class Log;

class TextureCache final : public PixelSource {
  public:
    static constexpr int kPlaceholderSize = 64;
    // Pixels uploaded ahead of need in one frame (at least a row of one picture): on a
    // driver that draws on the CPU, about a tenth of a frame's work; a screen's pictures
    // are still all in well before the player can reach it.
    static constexpr size_t kUploadBytesPerFrame = size_t(128) << 10;
    // Planned pictures read and sized in one frame: a screen's plan is taken in over
    // the frames after it starts, not all in the frame that builds it.
    static constexpr int kPlannedReadsPerFrame = 2;
    // The first frames of a screen carry its own start: pictures for later are neither
    // read nor uploaded ahead in them.
    static constexpr int kQuietFramesAfterStart = 20;
    static constexpr const char* kPlanFile = "pictures.plan";

    TextureCache(Files& files, ImageCodec& codec, PictureDecoder& decoder, Log& log);
    ~TextureCache() override;

    TexturePtr get(const std::string& file);
    // Adds a downloaded picture under a name, from its encoded bytes (null, with the
    // reason in `error`, when they are not a usable picture). There is no file to read
    // it from again, so its bytes are kept: a renderer that must upload it once more
    // (its drawing context was lost) gets its pixels back, not the placeholder.
    TexturePtr addDownloaded(const std::string& name, std::vector<uint8_t> bytes,
                             const ImageLimits& limits, std::string& error);
    void clear();
    size_t size() const { return textures_.size(); }
    // Pictures held that no screen uses and the running screen's plan does not name
    // (none once a screen change has been swept).
    size_t unusedCount() const;

    // Off: pictures are only sized; their pixels are decoded only when asked for.
    void setWantsPixels(bool on) { wantsPixels_ = on; }

    // `className` starts running: its planned pictures are read over the next frames,
    // decoded ahead and kept.
    void screenStarted(const std::string& className);
    // At the end of the next update, drops what no running screen uses.
    void sweepSoon() { sweepDue_ = true; }
    // Lines "ClassName: a.png b.png ...".
    void loadPlan(const std::string& text);
    std::string planText() const;

    // Once a frame on the game thread: takes in decoded pictures and hands `renderer`
    // (if any) a bounded number of them to upload ahead of need.
    void update(Renderer* renderer);
    // Once a frame after drawing: the sweep, when one is due.
    void afterFrame();

    const Image& pixelsNow(const Texture& texture) override;
    void uploaded(const Texture& texture) override;

  private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        uint64_t ticket = 0;                                     // a decode under way
        std::shared_ptr<const std::vector<uint8_t>> downloaded;  // the bytes, kept
    };
    Entry* find(const Texture& texture);
    // Reads and sizes `file`, starting its decode when pixels are wanted; null when
    // the file cannot be used (logged).
    Entry* load(const std::string& file);
    void install(Entry& entry, DecodeResult& result);
    // `reason` is "missing" for a file that is not there, else why it was refused.
    TexturePtr placeholder(const std::string& file, const std::string& reason);
    void warnRefused(const std::string& file, const std::string& reason);
    void sweep();
    bool kept(const std::string& file) const;

    Files& files_;
    ImageCodec& codec_;
    PictureDecoder& decoder_;
    Log& log_;
    bool wantsPixels_ = true;
    bool sweepDue_ = false;
    int quietFrames_ = 0;  // left before work ahead goes on
    uint64_t nextTicket_ = 0;
    std::map<std::string, Entry> textures_;
    std::vector<std::weak_ptr<Texture>> toUpload_;
    std::deque<std::string> toRead_;  // the running screen's plan, still to be read
    std::string screen_;              // the running screen's class name
    std::map<std::string, std::set<std::string>> plan_;
};

}  // namespace mx
