/*
 * Maps names to shared textures and takes each one through sizing, decoding, upload and removal.
 * get() reads the header and starts a decode; update() collects finished decodes, puts the pixels
 * into the same Texture object and queues it for upload, while pixelsNow() completes that work at
 * once for a caller that cannot wait. An entry's non-zero ticket ties it to its pending decode,
 * and is cancelled before the entry is dropped or replaced. Since pixels change in place, those
 * holding a texture need not ask for it again.
 */
#include "engine/core/TextureCache.h"

#include <optional>
#include <sstream>
#include <string>

#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace mx {

namespace {

std::shared_ptr<Texture> makeTexture(const std::string& name, Image image, bool placeholder) {
    auto t = std::make_shared<Texture>();
    t->id = Texture::nextId();
    t->name = name;
    t->image = std::move(image);
    t->placeholder = placeholder;
    return t;
}

// A magenta and white checker board, loud enough to be noticed on any screen.
Image checkerImage() {
    constexpr int kSize = TextureCache::kPlaceholderSize;
    constexpr int kCell = 8;
    Image img;
    img.width = kSize;
    img.height = kSize;
    img.rgba.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The parity of the cell indices picks the colour: pixel (0, 0) gives 0 + 0, magenta;
            // pixel (8, 0) gives 1 + 0, white.
            bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = 255;
            p[1] = magenta ? 0 : 255;
            p[2] = 255;
            p[3] = 255;
        }
    }
    return img;
}

}  // namespace

TextureCache::TextureCache(Files& files, ImageCodec& codec, PictureDecoder& decoder, Log& log)
    : files_(files), codec_(codec), decoder_(decoder), log_(log) {
}

TextureCache::~TextureCache() {
    clear();
}

TexturePtr TextureCache::get(const std::string& file) {
    auto it = textures_.find(file);
    Entry* entry = it != textures_.end() ? &it->second : load(file);
    // load() returns null only after storing a placeholder under this name, so at() finds it.
    // Later requests find the placeholder in the map and do not read the file again.
    if (!entry) {
        return textures_.at(file).texture;  // the placeholder
    }
    // Learns the plan: the picture is noted for the running screen. Placeholders are left out, and
    // nothing is noted before the first screen has started.
    if (!screen_.empty() && !entry->texture->placeholder) {
        std::set<std::string>& planned = plan_[screen_];
        if (planned.find(file) == planned.end()) {
            planned.insert(file);
        }
    }
    return entry->texture;
}

TextureCache::Entry* TextureCache::load(const std::string& file) {
    std::string error;
    auto bytes = files_.readContent(file, limits::kPictureBytes, &error);
    if (!bytes) {
        placeholder(file, error);
        return nullptr;
    }
    int width = 0, height = 0;
    if (!codec_.probe(*bytes, ImageLimits{}, width, height, error)) {
        placeholder(file, error);
        return nullptr;
    }
    // A size without pixels: width() and height() already answer, while hasPixels() stays false
    // until install().
    Image sized;
    sized.width = width;
    sized.height = height;
    Entry& entry = textures_[file];
    entry.texture = makeTexture(file, std::move(sized), false);
    if (wantsPixels_) {
        // Counting starts at 1, so ticket 0 can mean that no decode is under way.
        entry.ticket = ++nextTicket_;
        decoder_.start(DecodeJob{entry.ticket,
                                 std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)),
                                 ImageLimits{}});
    }
    return &entry;
}

TexturePtr TextureCache::addDownloaded(const std::string& name, std::vector<uint8_t> bytes,
                                       const ImageLimits& limits, std::string& error) {
    // Decoded before the map is touched, so a refused download leaves a picture already held under
    // this name as it was.
    std::optional<Image> image = codec_.decode(bytes, limits, error);
    if (!image || image->empty()) {
        if (error.empty()) {
            error = "an empty picture";
        }
        return nullptr;
    }
    Entry& entry = textures_[name];
    if (entry.ticket) {
        decoder_.cancel(entry.ticket);
    }
    // The replacement is a new Texture with a new id. Holders of the old one keep it, but find()
    // no longer matches it.
    entry = Entry{makeTexture(name, std::move(*image), false), 0,
                  std::make_shared<const std::vector<uint8_t>>(std::move(bytes))};
    return entry.texture;
}

// Pending decodes are cancelled while their tickets are still known. The plan and the running
// screen's name are kept.
void TextureCache::clear() {
    for (auto& [name, entry] : textures_) {
        if (entry.ticket) {
            decoder_.cancel(entry.ticket);
        }
    }
    textures_.clear();
    toUpload_.clear();
    toRead_.clear();
}

void TextureCache::warnRefused(const std::string& file, const std::string& reason) {
    log_.warn(reason == "missing" ? "[content] missing picture: " + file
                                  : "[content] picture refused: " + file + " (" + reason + ")");
}

TexturePtr TextureCache::placeholder(const std::string& file, const std::string& reason) {
    // Cached under the file's name, so the line is written once per name.
    warnRefused(file, reason);
    Entry& entry = textures_[file];
    entry = Entry{makeTexture(file, checkerImage(), true), 0, nullptr};
    return entry.texture;
}

TextureCache::Entry* TextureCache::find(const Texture& texture) {
    auto it = textures_.find(texture.name);
    // The name alone is not enough: the entry may have been replaced since, or the texture may
    // come from elsewhere, such as a text label. Only the very object held here counts.
    if (it == textures_.end() || it->second.texture.get() != &texture) {
        return nullptr;
    }
    return &it->second;
}

void TextureCache::install(Entry& entry, DecodeResult& result) {
    entry.ticket = 0;
    Texture& t = *entry.texture;
    if (result.image && result.image->hasPixels()) {
        t.image = std::move(*result.image);
        return;
    }
    // The header was sound but the pixels are not: the picture shows as a placeholder.
    warnRefused(t.name, result.error);
    // This also changes the texture's size, from the one in the file's header to the checker's 64
    // x 64.
    t.image = checkerImage();
    t.placeholder = true;
}

const Image& TextureCache::pixelsNow(const Texture& texture) {
    Entry* entry = find(texture);
    if (!entry || entry->texture->image.hasPixels()) {
        return texture.image;
    }
    DecodeResult result;
    // Pixels come from the first source that applies: the decode under way, the kept bytes of a
    // download, or the content file. If none gives pixels, install() turns the texture into a
    // placeholder, so the caller still gets something to draw.
    if (entry->ticket) {
        result = decoder_.finish(entry->ticket);
    } else if (entry->downloaded) {
        result.image = codec_.decode(*entry->downloaded, ImageLimits{}, result.error);
    } else if (auto bytes =
                   files_.readContent(texture.name, limits::kPictureBytes, &result.error)) {
        result.image = codec_.decode(*bytes, ImageLimits{}, result.error);
    }
    install(*entry, result);
    return entry->texture->image;
}

void TextureCache::uploaded(const Texture& texture) {
    // The renderer's copy is the one drawn; ours would only double the memory.
    if (Entry* entry = find(texture); entry && !entry->texture->placeholder) {
        decoder_.release(std::move(entry->texture->image.rgba));
        entry->texture->image.rgba = {};
    }
}

void TextureCache::update(Renderer* renderer) {
    // Counts down once per update: after a start with 20, the next 20 updates are quiet and the
    // 21st reads ahead again.
    const bool quiet = quietFrames_ > 0;
    quietFrames_ -= quiet ? 1 : 0;
    // Names already in the map are popped without counting towards the limit, so only real reads
    // use it up.
    for (int n = 0; !quiet && n < kPlannedReadsPerFrame && !toRead_.empty(); toRead_.pop_front()) {
        if (textures_.find(toRead_.front()) == textures_.end()) {
            load(toRead_.front());
            ++n;
        }
    }
    DecodeResult result;
    while (decoder_.poll(result)) {
        // A result whose ticket no entry holds any more matches nothing here and is dropped.
        for (auto& [name, entry] : textures_) {
            if (entry.ticket == result.ticket) {
                install(entry, result);
                toUpload_.push_back(entry.texture);
                break;
            }
        }
    }
    if (!renderer) {
        toUpload_.clear();
        return;
    }
    // In a screen's first frames only what a screen holds goes up; pictures planned
    // for later wait.
    size_t budget = kUploadBytesPerFrame;
    for (size_t i = 0; i < toUpload_.size() && budget > 0;) {
        // The queue holds weak pointers, so waiting for upload does not keep a picture alive or
        // hide it from sweep().
        std::shared_ptr<Texture> t = toUpload_[i].lock();
        if (quiet && t && t.use_count() <= 2) {  // held only here and by the cache
            ++i;
            continue;
        }
        if (t && t->image.hasPixels() && !renderer->preload(t, budget)) {
            break;  // the rest of it next frame
        }
        // Reached when the picture is gone, has no pixels to send, or was fully handed over.
        // Erasing moves the next one to index i, so i stays.
        toUpload_.erase(toUpload_.begin() + long(i));
    }
}

void TextureCache::afterFrame() {
    if (sweepDue_) {
        sweepDue_ = false;
        sweep();
    }
}

void TextureCache::screenStarted(const std::string& className) {
    screen_ = className;
    // What was left to read of the previous screen's plan is forgotten.
    toRead_.clear();
    quietFrames_ = kQuietFramesAfterStart;
    auto planned = plan_.find(className);
    // A screen with no plan yet has nothing to read ahead; get() builds its plan as it runs.
    if (planned == plan_.end()) {
        return;
    }
    for (const std::string& file : planned->second) {
        if (textures_.find(file) == textures_.end()) {
            toRead_.push_back(file);
        }
    }
}

bool TextureCache::kept(const std::string& file) const {
    auto planned = plan_.find(screen_);
    return planned != plan_.end() && planned->second.count(file) != 0;
}

size_t TextureCache::unusedCount() const {
    size_t n = 0;
    for (const auto& [file, entry] : textures_) {
        // A count of 1 is the cache's own pointer, and the condition adds 0 or 1. The test must
        // stay the same as in sweep().
        n += entry.texture.use_count() == 1 && !kept(file);
    }
    return n;
}

// An unused placeholder goes too unless the plan names it, so the next get() tries its file again.
void TextureCache::sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.texture.use_count() == 1 && !kept(it->first)) {
            if (it->second.ticket) {
                decoder_.cancel(it->second.ticket);
            }
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::loadPlan(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos) {
            continue;
        }
        // Names are added to what the plan already holds for the class, duplicates merging in the
        // set. The first colon ends the class name and whitespace separates files, so a file name
        // cannot contain spaces: "Menu: a.png b.png" adds two files to Menu.
        std::set<std::string>& files = plan_[line.substr(0, colon)];
        std::istringstream names(line.substr(colon + 1));
        std::string name;
        while (names >> name) {
            files.insert(name);
        }
    }
}

// Writes the form loadPlan() reads. Map and set are ordered, so equal plans give equal text.
std::string TextureCache::planText() const {
    std::string out;
    for (const auto& [screen, files] : plan_) {
        out += screen + ":";
        for (const std::string& f : files) {
            out += " " + f;
        }
        out += "\n";
    }
    return out;
}

}  // namespace mx
