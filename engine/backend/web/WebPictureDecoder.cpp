/*
 * Decodes pictures in a Worker of the page and falls back to the game's codec when that fails or
 * takes too long. A started job waits in `inBrowser_`; the Worker's answer comes back through the
 * two exported C functions, first to get a buffer, then to report the outcome. Good pictures move
 * to `ready_`, refused ones to `here_`, where poll() decodes them. A ticket sits in one of these
 * three containers at a time, and an answer whose ticket has left `inBrowser_` is ignored.
 */
#include "engine/backend/web/WebPictureDecoder.h"

#include <emscripten.h>

#include <algorithm>

namespace mx {
namespace {

WebPictureDecoder* live = nullptr;  // the page has one game, and one decoder for it

// clang-format off
// Hands the PNG bytes to a Worker of the page, which decodes them with the browser's
// own decoder and reads the pixels back exactly through a WebGL context of its own
// (uploaded without premultiplying or colour conversion), so that neither the decoding
// nor the read-back waits on the game's thread. 0 where the browser offers no such
// Worker. The answer comes between frames: molarix_picture_pixels says where the
// pixels go, molarix_picture_done that they are there.
EM_JS(int, mxBrowserDecode, (double ticket, const uint8_t* bytes, int size), {
    if (Module.molarixPictureWorker === undefined) {
        // Undefined means not tried yet, null means tried without success. Null is set before the
        // attempt, so a failure leaves it there and later calls return 0 at once.
        Module.molarixPictureWorker = null;
        // This function is turned into source text and run inside the Worker, so it can use
        // nothing from the scope around it.
        const worker = function () {
            let gl;
            const pixelsOf = (bitmap) => {
                if (gl === undefined) {
                    try {
                        gl = new OffscreenCanvas(1, 1).getContext('webgl', { antialias: false, depth: false, stencil: false, premultipliedAlpha: false });
                    } catch (e) { gl = null; }
                }
                if (!gl || gl.isContextLost()) return null;
                const w = bitmap.width, h = bitmap.height;
                const texture = gl.createTexture();
                gl.bindTexture(gl.TEXTURE_2D, texture);
                gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
                gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
                gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
                gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
                const target = gl.createFramebuffer();
                gl.bindFramebuffer(gl.FRAMEBUFFER, target);
                gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
                let pixels = null;
                if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE) {
                    // Four bytes per pixel: 100 x 50 takes 20000 bytes, the size pixelsFor()
                    // reserves on the game's side.
                    pixels = new Uint8Array(w * h * 4);  /* rows top to bottom */
                    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
                }
                gl.deleteFramebuffer(target);
                gl.deleteTexture(texture);
                return pixels && gl.getError() === gl.NO_ERROR ? pixels : null;
            };
            /* Two pictures at a time, so that a screen's worth of them at once does not
               hold all their pixels at once. */
            const waiting = [];
            let busy = 0;
            const next = async () => {
                if (busy >= 2 || !waiting.length) return;
                busy++;
                const { ticket, bytes } = waiting.shift();
                try {
                    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                        { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
                    const width = bitmap.width, height = bitmap.height;
                    const pixels = pixelsOf(bitmap);
                    bitmap.close();
                    if (!pixels) throw new Error('no pixels');
                    // The same test as in the game's codec, done here so that the game's thread
                    // need not scan the pixels.
                    let opaque = true;
                    for (let i = 3; i < pixels.length && opaque; i += 4) opaque = pixels[i] === 255;
                    // The buffer in the second argument is handed over, not copied, and cannot be
                    // used here afterwards.
                    self.postMessage({ ticket, width, height, opaque, pixels: pixels.buffer }, [pixels.buffer]);
                } catch (err) {
                    // A width of 0 stands for failure: the page then asks for no buffer and
                    // reports the ticket as not decoded.
                    self.postMessage({ ticket, width: 0 });
                }
                busy--;
                next();
            };
            self.onmessage = (e) => { waiting.push(e.data); next(); };
        };
        try {
            const url = URL.createObjectURL(new Blob(['(' + worker.toString() + ')()'], { type: 'text/javascript' }));
            const w = new Worker(url);
            // The three steps run in one go on the game's thread, so the buffer cannot be taken
            // away between them. HEAPU8 is looked up after the buffer is made, because that
            // allocation may grow the memory and replace the view.
            w.onmessage = (e) => {
                const d = e.data;
                const at = d.width ? Module._molarix_picture_pixels(d.ticket, d.width, d.height) : 0;
                if (at) HEAPU8.set(new Uint8Array(d.pixels), at);
                Module._molarix_picture_done(d.ticket, at ? 1 : 0, d.opaque ? 1 : 0);
            };
            Module.molarixPictureWorker = w;
        } catch (e) {}
    }
    if (!Module.molarixPictureWorker)
        return 0;
    const copy = HEAPU8.slice(bytes, bytes + size);
    Module.molarixPictureWorker.postMessage({ ticket, bytes: copy }, [copy.buffer]);
    return 1;
});
// clang-format on

}  // namespace

WebPictureDecoder::WebPictureDecoder(std::unique_ptr<ImageCodec> codec) : codec_(std::move(codec)) {
    live = this;
}

WebPictureDecoder::~WebPictureDecoder() {
    // A decoder created later may have taken over `live`; it must stay registered when an older
    // one goes.
    if (live == this) {
        live = nullptr;  // answers still on their way are dropped
    }
}

WebPictureDecoder* WebPictureDecoder::current() {
    return live;
}

void WebPictureDecoder::start(DecodeJob job) {
    const uint64_t ticket = job.ticket;
    const std::vector<uint8_t>& bytes = *job.bytes;
    // The ticket and the bytes are picked out above, before the job is moved into the map.
    inBrowser_[ticket] = Waiting{std::move(job), std::nullopt};
    if (!mxBrowserDecode(double(ticket), bytes.data(), int(bytes.size()))) {
        // No Worker: the job goes back out of the map into `here_`, and poll() or finish() decodes
        // it.
        here_.push_back(std::move(inBrowser_[ticket].job));
        inBrowser_.erase(ticket);
    }
}

DecodeResult WebPictureDecoder::decodeHere(const DecodeJob& job) {
    DecodeResult result;
    result.ticket = job.ticket;
    result.image = codec_->decode(*job.bytes, job.limits, result.error);
    return result;
}

// Finished pictures go first, since they cost nothing more. Otherwise one queued job is decoded
// within this call, which then takes as long as the decoding does. False means nothing can be
// handed over yet, though the browser may still be working.
bool WebPictureDecoder::poll(DecodeResult& out) {
    if (!ready_.empty()) {
        out = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }
    if (!here_.empty()) {
        DecodeJob job = std::move(here_.front());
        here_.pop_front();
        out = decodeHere(job);
        return true;
    }
    return false;
}

DecodeResult WebPictureDecoder::finish(uint64_t ticket) {
    auto done = std::find_if(ready_.begin(), ready_.end(),
                             [&](const DecodeResult& r) { return r.ticket == ticket; });
    if (done != ready_.end()) {
        DecodeResult result = std::move(*done);
        ready_.erase(done);
        return result;
    }
    // Needed now: decoded here; the browser's answer, when it comes, is dropped.
    if (auto it = inBrowser_.find(ticket); it != inBrowser_.end()) {
        // The job is moved out first, because erasing the entry destroys it.
        DecodeJob job = std::move(it->second.job);
        inBrowser_.erase(it);
        return decodeHere(job);
    }
    auto queued = std::find_if(here_.begin(), here_.end(),
                               [&](const DecodeJob& j) { return j.ticket == ticket; });
    if (queued != here_.end()) {
        DecodeJob job = std::move(*queued);
        here_.erase(queued);
        return decodeHere(job);
    }
    DecodeResult unknown;
    unknown.ticket = ticket;
    unknown.error = "no such picture being decoded";
    return unknown;
}

void WebPictureDecoder::cancel(uint64_t ticket) {
    // The Worker is not told; its answer finds no entry here and is dropped.
    inBrowser_.erase(ticket);
    here_.erase(std::remove_if(here_.begin(), here_.end(),
                               [&](const DecodeJob& j) { return j.ticket == ticket; }),
                here_.end());
    ready_.erase(std::remove_if(ready_.begin(), ready_.end(),
                                [&](const DecodeResult& r) { return r.ticket == ticket; }),
                 ready_.end());
}

// The pointer stays good until browserDone() moves the image out or the entry is erased; adding
// other tickets does not move a std::map entry.
uint8_t* WebPictureDecoder::pixelsFor(uint64_t ticket, int width, int height) {
    auto it = inBrowser_.find(ticket);
    if (it == inBrowser_.end()) {
        return nullptr;
    }
    const ImageLimits& limits = it->second.job.limits;
    if (width <= 0 || height <= 0 || width > limits.maxWidth || height > limits.maxHeight) {
        // Not what the header promised: the game's codec says why.
        here_.push_back(std::move(it->second.job));
        // The page gets null and reports failure for this ticket, but browserDone() then finds no
        // entry, so the job is not queued twice.
        inBrowser_.erase(it);
        return nullptr;
    }
    Image& image = it->second.image.emplace();
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * size_t(height) * 4);
    return image.rgba.data();
}

void WebPictureDecoder::browserDone(uint64_t ticket, bool ok, bool opaque) {
    auto it = inBrowser_.find(ticket);
    if (it == inBrowser_.end()) {
        return;
    }
    // Reached when the Worker answered with width 0: no buffer was asked for, so the entry still
    // holds its job.
    if (!ok || !it->second.image) {
        here_.push_back(std::move(it->second.job));  // the game's codec tells why
        inBrowser_.erase(it);
        return;
    }
    DecodeResult result;
    result.ticket = ticket;
    result.image = std::move(it->second.image);
    result.image->opaque = opaque;
    inBrowser_.erase(it);
    ready_.push_back(std::move(result));
    ++delivered_;
}

}  // namespace mx

extern "C" {

// Tickets cross as double, the number type of JavaScript, which holds whole numbers exactly up to
// 2 to the power 53. The keepalive mark stops the linker from removing a function that no C++ code
// calls.
EMSCRIPTEN_KEEPALIVE uint8_t* molarix_picture_pixels(double ticket, int width, int height) {
    mx::WebPictureDecoder* decoder = mx::WebPictureDecoder::current();
    return decoder ? decoder->pixelsFor(uint64_t(ticket), width, height) : nullptr;
}

EMSCRIPTEN_KEEPALIVE void molarix_picture_done(double ticket, int ok, int opaque) {
    if (mx::WebPictureDecoder* decoder = mx::WebPictureDecoder::current()) {
        decoder->browserDone(uint64_t(ticket), ok != 0, opaque != 0);
    }
}

}  // extern "C"
