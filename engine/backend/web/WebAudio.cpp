/*
 * Plays effects and music in the browser by passing each call to JavaScript functions that share
 * one state object, Module.mxAudio. The constructor creates that object, so it has to run before
 * the other calls. Effects are decoded once per path and played through Web Audio, under ids
 * handed out on the C++ side; one requested before its decoding ends waits for the buffer. Music
 * takes a separate way, through a single audio element fed from the file's bytes. A browser may
 * hold sound back until the user acts, so pointer and key presses try to start it again.
 */
#include "engine/backend/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>

namespace mx {
namespace {

// clang-format off
// The JavaScript side keeps one AudioContext, decoded buffers by path and the playing
// sources by id.
EM_JS(void, mxAudioStart, (), {
    if (Module.mxAudio)
        return;
    const A = {ctx : null, gain : null, buffers : new Map(), playing : new Map(), music : null};
    A.context = () => {
        if (!A.ctx) {
            const Ctx = window.AudioContext || window.webkitAudioContext;
            if (!Ctx)
                return null;
            // Made on first need and then kept; the effects all connect to its one gain node, so a
            // single value sets their volume.
            A.ctx = new Ctx();
            A.gain = A.ctx.createGain();
            A.gain.connect(A.ctx.destination);
        }
        return A.ctx;
    };
    A.buffer = (path) => {
        let entry = A.buffers.get(path);
        if (entry)
            return entry;
        entry = {ready : null, waiting : []};
        A.buffers.set(path, entry);
        const ctx = A.context();
        if (!ctx)
            return entry;
        let bytes;
        try {
            bytes = FS.readFile(path);
        } catch (e) {
            // The entry stays in the map, so a missing file is read and warned about only once.
            console.warn('[audio] missing', path);
            return entry;
        }
        ctx.decodeAudioData(
            bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength),
            (buffer) =>
                       {
                           entry.ready = buffer;
                           entry.waiting.splice(0).forEach((f) => f(buffer));
                       },
            () => console.warn('[audio] cannot decode', path));
        return entry;
    };
    A.unlock = () => {
        const ctx = A.context();
        if (ctx&& ctx.state === 'suspended')
            ctx.resume();
        if (A.music && A.musicWanted)
            A.music.play().catch(() => {});
    };
    window.addEventListener('pointerdown', A.unlock, {capture : true});
    window.addEventListener('keydown', A.unlock, {capture : true});
    Module.mxAudio = A;
});

// The record is stored before the buffer is ready, so an effect can be stopped or paused while it
// is still decoding: start() then finds the id gone or the pause flag set and plays nothing.
EM_JS(void, mxAudioPlayEffect, (const char* pathPtr, int id, int loop), {
    const A = Module.mxAudio, path = UTF8ToString(pathPtr);
    const record = {source : null, paused : false, loop : !!loop};
    A.playing.set(id, record);
    const start = (buffer) => {
        if (!A.playing.has(id) || record.paused)
            return;
        const source = A.ctx.createBufferSource();
        source.buffer = buffer;
        source.loop = record.loop;
        source.connect(A.gain);
        source.onended = () => {
            if (A.playing.get(id) === record && !record.paused)
                A.playing.delete(id);
        };
        source.start();
        record.source = source;
        record.buffer = buffer;
    };
    const entry = A.buffer(path);
    if (entry.ready)
        start(entry.ready);
    else
        entry.waiting.push(start);
});

EM_JS(void, mxAudioStopEffect, (int id), {
    const A = Module.mxAudio, r = A.playing.get(id);
    if (!r)
        return;
    A.playing.delete(id);
    if (r.source) {
        try {
            r.source.stop();
        } catch (e) {
        }
    }
});

// `op` is an EachOp value. Deleting the current entry inside forEach is allowed for a Map.
EM_JS(void, mxAudioEachEffect, (int op), {
    const A = Module.mxAudio;
    A.playing.forEach(function(r, id) {
        if (op === 0) {
            if (r.source) {
                try {
                    r.source.stop();
                } catch (e) {
                }
            }
            A.playing.delete(id);
        } else if (op === 1) {
            // The source's ended handler deletes a record that is not paused; this flag keeps it
            // for the resume.
            r.paused = true;
            if (r.source) {
                try {
                    r.source.stop();
                } catch (e) {
                }
                r.source = null;
            }
        } else if (op === 2 && r.paused) {
            r.paused = false;
            // A short effect paused before its end is not worth resuming midway; loops go on.
            if (r.loop && r.buffer) {
                // A stopped source cannot be started again, so a loop gets a new one and plays
                // from its beginning.
                const s = A.ctx.createBufferSource();
                s.buffer = r.buffer;
                s.loop = true;
                s.connect(A.gain);
                s.start();
                r.source = s;
            } else {
                A.playing.delete(id);
            }
        }
    });
});

// Asking for the context creates it if needed, so a volume set before the first effect is kept.
// Music does not pass through this gain and is unaffected.
EM_JS(void, mxAudioVolume, (float volume), {
    const A = Module.mxAudio;
    if (A.context())
        A.gain.gain.value = volume;
});

// `op` is a MusicOp value, and the path is read only for play. Pause, resume and stop do nothing
// when no music is loaded.
EM_JS(void, mxAudioMusic, (const char* pathPtr, int op, int loop), {
    const A = Module.mxAudio;
    if (op === 0) {
        const path = UTF8ToString(pathPtr);
        if (A.music) {
            A.music.pause();
            // The object URL holds the file's bytes in memory until it is revoked.
            URL.revokeObjectURL(A.music.src);
            A.music = null;
        }
        let bytes;
        try {
            bytes = FS.readFile(path);
        } catch (e) {
            console.warn('[audio] missing', path);
            return;
        }
        A.music = new Audio(URL.createObjectURL(new Blob([bytes], {
            type:
                'audio/mpeg'
        })));
        A.music.loop = !!loop;
        A.musicWanted = true;
        // play() rejects when the browser blocks sound; the rejection is ignored because unlock()
        // tries again on the next press, as long as `musicWanted` is set.
        A.music.play().catch(() => {});
    } else if (A.music) {
        // Cleared by pause and stop, so that a later press does not restart music that was paused
        // on purpose.
        A.musicWanted = op === 2;
        if (op === 1 || op === 3)
            A.music.pause();
        else
            A.music.play().catch(() => {});
        if (op === 3) {
            URL.revokeObjectURL(A.music.src);
            A.music = null;
        }
    }
});
// clang-format on

enum MusicOp { kPlay = 0, kPause = 1, kResume = 2, kStop = 3 };
// The JavaScript above tests these numbers literally, so a changed value has to be changed there
// too.
enum EachOp { kStopAll = 0, kPauseAll = 1, kResumeAll = 2 };

}  // namespace

WebAudio::WebAudio() {
    mxAudioStart();
}

void WebAudio::playMusic(const std::string& path, bool loop) {
    mxAudioMusic(path.c_str(), kPlay, loop);
    musicPlaying_ = true;
}
void WebAudio::pauseMusic() {
    mxAudioMusic("", kPause, 0);
    musicPlaying_ = false;
}
void WebAudio::resumeMusic() {
    mxAudioMusic("", kResume, 0);
    musicPlaying_ = true;
}
void WebAudio::stopMusic() {
    mxAudioMusic("", kStop, 0);
    musicPlaying_ = false;
}
// Returns at once, perhaps before the sound is decoded; the id already works with stopEffect().
unsigned WebAudio::playEffect(const std::string& path, bool loop) {
    const unsigned id = nextId_++;
    mxAudioPlayEffect(path.c_str(), int(id), loop);
    return id;
}
void WebAudio::stopEffect(unsigned id) {
    mxAudioStopEffect(int(id));
}
void WebAudio::stopAllEffects() {
    mxAudioEachEffect(kStopAll);
}
void WebAudio::pauseAllEffects() {
    mxAudioEachEffect(kPauseAll);
}
void WebAudio::resumeAllEffects() {
    mxAudioEachEffect(kResumeAll);
}
void WebAudio::setEffectsVolume(float volume) {
    mxAudioVolume(std::clamp(volume, 0.0f, 1.0f));
}

}  // namespace mx
