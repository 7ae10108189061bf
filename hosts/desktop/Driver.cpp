/*
 * Runs the game from text commands, one JSON object per line, and answers each with a JSON object.
 * handle() checks the line, finds the command in the handler table of Impl and turns the resulting
 * Answer into text; run() repeats this over a stream until it ends or quit is sent. The handlers
 * work on the one Harness that Impl owns. Those wrapped by afterLaunch() are refused until launch
 * has succeeded, whereas set and store work earlier, so stored values can be put in place before
 * the game starts.
 */
#include "hosts/desktop/Driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <istream>
#include <limits>
#include <map>
#include <ostream>

#include "engine/core/Director.h"
#include "harness/Backends.h"
#include "hosts/desktop/Json.h"
#include "hosts/desktop/NodeJson.h"

namespace molarix {
namespace {

// The message in launch() and the decoding limits in saveAtomically() spell this out as 8192, so
// they have to change with it.
constexpr int kMaxSurface = 8192;
// Also bounds a count of frames, at 60 a second: 3600 * 60 = 216000, the figure quoted by step().
constexpr double kMaxStepSeconds = 3600;

// An answer under construction: ok with fields, or an error.
struct Answer {
    // Owned by the answer. Handlers add to it through get(), and json_object_set_new() hands each
    // new value over to it.
    json::Value fields = json::take(json_object());
    // A non-empty text is what makes this an error; answer() then leaves the fields out.
    std::string error;

    static Answer fail(std::string message) {
        Answer a;
        a.error = std::move(message);
        return a;
    }
};

// Event fields that are not strings in the driver's answers.
json_t* eventValue(const std::string& type, const std::string& key, const std::string& value) {
    if (type == "effect" && key == "id") {
        return json_integer(std::atoll(value.c_str()));
    }
    if ((type == "music" || type == "effect") && key == "loop") {
        return json_boolean(value == "true");
    }
    return json::text(value);
}

// Returns a new reference that the caller has to take over, as events() does by appending it to
// its list.
json_t* describeEvent(const TimedEvent& timed) {
    const mx::Event& e = timed.event;
    json_t* out = json_object();
    json_object_set_new(out, "t", json_real(timed.t));
    json_object_set_new(out, "type", json::text(e.type));
    json_t* notUtf8 = json_array();
    for (const auto& [key, value] : e.fields) {
        // The fields share one object with "t" and "type", so a field with either name would
        // replace the value set above.
        json_object_set_new(out, key.c_str(), eventValue(e.type, key, value));
        // The raw value is tested, because the converted one no longer shows what was replaced.
        if (json::invalidUtf8At(value) != std::string::npos) {
            json_array_append_new(notUtf8, json::text(key));
        }
    }
    // Bytes that are not UTF-8 are shown as U+FFFD; this says which fields had them.
    if (json_array_size(notUtf8) > 0) {
        json_object_set_new(out, "not_utf8", notUtf8);
    } else {
        // An empty list is not attached, so its reference is dropped here; the other branch hands
        // it to `out`.
        json_decref(notUtf8);
    }
    if (e.type == "host") {
        if (const std::string* text = e.field("json")) {
            // A host message is JSON inside a string. Its parameters are added once more as real
            // JSON, so a client need not parse the string itself; text that does not parse, or has
            // no parameters, just leaves "params" out.
            json_t* envelope = json_loadb(text->data(), text->size(), 0, nullptr);
            json_t* params =
                envelope ? json_object_get(envelope, "calling_method_params") : nullptr;
            if (params) {
                // `params` is borrowed from the envelope, so this call must add a reference of its
                // own. json_object_set_new() would take over one that belongs to the envelope,
                // which is released just below.
                json_object_set(out, "params", params);
            }
            json_decref(envelope);
        }
    }
    return out;
}

const char* storeTypeName(mx::StoreType type) {
    // There is no default case, so a compiler can warn when a store type is added and not handled
    // here.
    switch (type) {
        case mx::StoreType::Bool:
            return "bool";
        case mx::StoreType::Int:
            return "int";
        case mx::StoreType::String:
            break;
    }
    return "string";
}

json_t* storeValue(const mx::StoreValue& v) {
    // The store keeps values as text whatever their type, so flags and numbers are converted back
    // to JSON kinds here. A flag is true for exactly the text "true".
    switch (v.type) {
        case mx::StoreType::Bool:
            return json_boolean(v.text == "true");
        case mx::StoreType::Int:
            return json_integer(std::atoll(v.text.c_str()));
        case mx::StoreType::String:
            break;
    }
    return json::text(v.text);
}

std::optional<mx::TouchPhase> phaseNamed(const std::string& name) {
    if (name == "began") {
        return mx::TouchPhase::Began;
    }
    if (name == "moved") {
        return mx::TouchPhase::Moved;
    }
    if (name == "ended") {
        return mx::TouchPhase::Ended;
    }
    return std::nullopt;
}

}  // namespace

// Holds the harness, the handler table and the state that lasts between commands. Handlers return
// an Answer and leave the "ok" and "error" keys to answer().
struct Driver::Impl {
    using Handler = std::function<Answer(const json_t*)>;

    Impl(HarnessOptions options, int width, int height)
        : harness(std::move(options)), defaultWidth(width), defaultHeight(height) {
        // The handlers capture `this`, so an Impl must stay at one address; the Driver keeps it
        // behind a unique_ptr. "quit" has nothing to do here, since handle() tells the caller to
        // stop.
        handlers = {
            {"set", [this](const json_t* a) { return set(a); }},
            {"launch", [this](const json_t* a) { return launch(a); }},
            {"step", afterLaunch([this](const json_t* a) { return step(a); })},
            {"touch", afterLaunch([this](const json_t* a) { return touch(a); })},
            {"drag", afterLaunch([this](const json_t* a) { return drag(a); })},
            {"back", act(&Harness::back)},
            {"background", act(&Harness::background)},
            {"foreground", act(&Harness::foreground)},
            {"host_reply", [this](const json_t* a) { return hostReply(a); }},
            {"open", afterLaunch([this](const json_t* a) { return open(a); })},
            {"events", [this](const json_t*) { return events(); }},
            {"tree", afterLaunch([this](const json_t*) { return tree(); })},
            {"find", afterLaunch([this](const json_t* a) { return find(a); })},
            {"store", [this](const json_t*) { return store(); }},
            {"screenshot", afterLaunch([this](const json_t* a) { return screenshot(a); })},
            {"quit", [](const json_t*) { return Answer{}; }},
        };
    }

    // A command that needs the game running answers an error until it is launched.
    Handler afterLaunch(Handler handler) {
        // `launched` is read when the command arrives, not when the table is built, so the same
        // wrapper lets calls through as soon as launch() has set it.
        return [this, handler = std::move(handler)](const json_t* a) {
            return launched ? handler(a)
                            : Answer::fail("the game is not launched yet: send \"launch\" first");
        };
    }

    // A command that does one thing to the launched game and answers nothing more.
    Handler act(void (Harness::*what)()) {
        return afterLaunch([this, what](const json_t*) {
            (harness.*what)();
            return Answer{};
        });
    }

    // Adds the game time after the command has run, so a client can follow the clock without
    // asking for it.
    Answer withTime(Answer a) {
        json_object_set_new(a.fields.get(), "t", json_real(harness.time()));
        return a;
    }

    Answer set(const json_t* a) {
        auto key = json::string(a, "key");
        auto type = json::string(a, "type");
        json_t* value = json_object_get(a, "value");
        if (!key || key->empty()) {
            return Answer::fail("\"set\" needs a non-empty string \"key\"");
        }
        // A JSON null counts as a given value here and ends in the mismatch answer below.
        if (!type || !value) {
            return Answer::fail("\"set\" needs \"type\" (bool, int, string) and \"value\"");
        }
        mx::Store& s = harness.director().store();
        // Type and JSON kind must agree, and nothing is converted: 1.0 is a real number to the
        // parser and is refused as an int. The range is tested before the cast, so 2147483648 is
        // an error and not a wrapped number.
        if (*type == "bool" && json_is_boolean(value)) {
            s.setBool(*key, json_is_true(value));
        } else if (*type == "int" && json_is_integer(value) &&
                   json_integer_value(value) >= std::numeric_limits<int>::min() &&
                   json_integer_value(value) <= std::numeric_limits<int>::max()) {
            s.setInt(*key, int(json_integer_value(value)));
        } else if (*type == "string" && json_is_string(value)) {
            // The C string holds the whole value, because json_loadb() without flags refuses an
            // escaped NUL inside a string.
            s.setString(*key, json_string_value(value));
        } else {
            return Answer::fail("\"value\" does not match \"type\" " + *type +
                                " (bool takes true/false, int an integer, string a string)");
        }
        return Answer{};
    }

    Answer launch(const json_t* a) {
        // A size that is given but is not a number has to be caught here; value_or() below would
        // quietly use the default instead.
        for (const char* key : {"width", "height"}) {
            if (json_object_get(a, key) && !json::number(a, key)) {
                return Answer::fail(std::string("\"") + key + "\" must be a number");
            }
        }
        double w = json::number(a, "width").value_or(defaultWidth);
        double h = json::number(a, "height").value_or(defaultHeight);
        // Tested as doubles, before the casts to int, so that 768.5 is refused and not cut down to
        // 768.
        if (w < 1 || h < 1 || w > kMaxSurface || h > kMaxSurface || w != std::floor(w) ||
            h != std::floor(h)) {
            return Answer::fail("\"width\" and \"height\" must be whole numbers from 1 to 8192");
        }
        harness.launch(int(w), int(h));
        // Nothing clears this again, so a second launch goes to the harness too and the other
        // commands stay open.
        launched = true;
        return Answer{};
    }

    Answer step(const json_t* a) {
        auto seconds = json::number(a, "seconds");
        auto frames = json::number(a, "frames");
        // "frames" wins when both are given, and "seconds" is then ignored.
        if (frames) {
            if (*frames < 0 || *frames != std::floor(*frames) || *frames > kMaxStepSeconds * 60) {
                return Answer::fail("\"frames\" must be a whole number from 0 to 216000");
            }
            harness.stepFrames(int(*frames));
        } else if (seconds) {
            if (*seconds < 0 || *seconds > kMaxStepSeconds) {
                return Answer::fail("\"seconds\" must be from 0 to 3600");
            }
            harness.step(*seconds);
        } else {
            return Answer::fail("\"step\" needs \"seconds\" or \"frames\"");
        }
        return withTime(Answer{});
    }

    Answer touch(const json_t* a) {
        auto phaseName = json::string(a, "phase");
        auto phase = phaseName ? phaseNamed(*phaseName) : std::nullopt;
        auto x = json::number(a, "x");
        auto y = json::number(a, "y");
        if (!phase) {
            return Answer::fail("\"phase\" must be \"began\", \"moved\" or \"ended\"");
        }
        if (!x || !y) {
            return Answer::fail("\"touch\" needs numbers \"x\" and \"y\"");
        }
        json_t* idValue = json_object_get(a, "id");
        // The id is optional and defaults to 0. Its range is tested before the cast to int, so a
        // large number cannot turn into another finger's id.
        if (idValue && (!json_is_integer(idValue) || json_integer_value(idValue) < 0 ||
                        json_integer_value(idValue) > std::numeric_limits<int>::max())) {
            return Answer::fail("\"id\" must be a whole number from 0 up");
        }
        const int id = idValue ? int(json_integer_value(idValue)) : 0;
        harness.touch(*phase, float(*x), float(*y), id);
        return Answer{};
    }

    // Sends Began at "from", `steps` moves along a straight line and Ended at "to". The arguments
    // are checked before the first touch, so a refused drag leaves no finger down.
    Answer drag(const json_t* a) {
        auto from = json::pair(a, "from");
        auto to = json::pair(a, "to");
        auto steps = json::number(a, "steps");
        if (!from || !to) {
            return Answer::fail("\"drag\" needs \"from\" and \"to\" as [x, y]");
        }
        if (!steps || *steps < 1 || *steps > 100000 || *steps != std::floor(*steps)) {
            return Answer::fail("\"steps\" must be a whole number from 1 to 100000");
        }
        auto seconds = json::number(a, "seconds");
        if (seconds && (*seconds < 0 || *seconds > kMaxStepSeconds)) {
            return Answer::fail("\"seconds\" must be from 0 to 3600");
        }
        const int n = int(*steps);
        const mx::Vec2 p0(float(from->first), float(from->second));
        const mx::Vec2 p1(float(to->first), float(to->second));
        auto moveTo = [&](int i) {
            // The fraction runs from 1/n to 1, as the start point was sent with Began. From x =
            // 100 to 200 in 4 steps, the moves go to 125, 150, 175 and 200.
            float f = float(i) / float(n);
            harness.touch(mx::TouchPhase::Moved, p0.x + (p1.x - p0.x) * f,
                          p0.y + (p1.y - p0.y) * f);
        };
        harness.touch(mx::TouchPhase::Began, p0.x, p0.y);
        if (!seconds) {
            // One frame apart, and the finger lifted one frame after the last move.
            for (int i = 1; i <= n; ++i) {
                harness.stepFrames(1);
                moveTo(i);
            }
            harness.stepFrames(1);
        } else {
            // Spread evenly over the time (several moves share a frame when they must);
            // the finger is lifted with the last move.
            const double interval = harness.director().getAnimationInterval();
            // Rounded to whole frames, so the drag may last slightly more or less than asked. With
            // 0 seconds no frame runs between the moves.
            const long frames = std::lround(*seconds / interval);
            long done = 0;
            for (int i = 1; i <= n; ++i) {
                // `due` is how many frames should have run by move i, rounded to the nearest;
                // stepping by the difference keeps rounding errors from adding up, and the last
                // move lands exactly on `frames`. For 5 frames and 3 moves it is 2, 3, 5, so 2, 1
                // and 2 frames are run. For 2 frames and 4 moves it is 1, 1, 2, 2, and some moves
                // run no frame of their own.
                const long due = (frames * i + n / 2) / n;
                harness.stepFrames(int(due - done));
                done = due;
                moveTo(i);
            }
        }
        harness.touch(mx::TouchPhase::Ended, p1.x, p1.y);
        return withTime(Answer{});
    }

    Answer open(const json_t* a) {
        auto name = json::string(a, "screen");
        // A missing name and an unknown one both end without an id and get the same answer, which
        // lists the valid names.
        std::optional<ScreenId> id = name ? screenNamed(*name) : std::nullopt;
        if (!id) {
            std::string names;
            for (ScreenId s : kAllScreens) {
                names += (names.empty() ? "" : ", ") + std::string(screenName(s));
            }
            return Answer::fail("\"open\" needs \"screen\", one of " + names);
        }
        harness.open(*id);
        return Answer{};
    }

    Answer hostReply(const json_t* a) {
        auto text = json::string(a, "json");
        if (!text) {
            return Answer::fail("\"host_reply\" needs the reply text as string \"json\"");
        }
        // Text the game cannot parse is dropped, as from a real host; "parsed" tells.
        const bool parsed = harness.hostReply(*text);
        // Text that was not parsed still answers with "ok" true, so a client has to look at
        // "parsed".
        Answer answer;
        json_object_set_new(answer.fields.get(), "parsed", json_boolean(parsed));
        return answer;
    }

    Answer events() {
        json_t* list = json_array();
        for (const TimedEvent& e : harness.takeEvents()) {
            json_array_append_new(list, describeEvent(e));
        }
        Answer a;
        json_object_set_new(a.fields.get(), "events", list);
        return a;
    }

    Answer tree() {
        mx::Scene* scene = harness.director().getShownScene();
        Answer a;
        // release() gives up ownership because json_object_set_new() takes the reference over;
        // keeping it as well would free the tree twice. When no scene is shown, "tree" is present
        // as null.
        json_object_set_new(a.fields.get(), "tree",
                            scene ? describeNode(scene, true).release() : json_null());
        return a;
    }

    Answer find(const json_t* a) {
        auto texture = json::string(a, "texture");
        auto text = json::string(a, "text");
        // One of the two is enough; the one that is not given is passed to findNodes() as an empty
        // text.
        if (!texture && !text) {
            return Answer::fail("\"find\" needs \"texture\" or \"text\"");
        }
        json_t* list = json_array();
        // The scene being shown, as "tree" answers it (during a fade, the outgoing one first).
        auto nodes =
            findNodes(harness.director().getShownScene(), texture.value_or(""), text.value_or(""));
        // No match is not an error: the answer then has an empty "nodes" list.
        for (const mx::Node* node : nodes) {
            json_array_append_new(list, describeNode(node, false).release());
        }
        Answer answer;
        json_object_set_new(answer.fields.get(), "nodes", list);
        return answer;
    }

    Answer store() {
        json_t* out = json_object();
        for (const auto& [key, value] : harness.director().store().all()) {
            // The "o" format takes over the reference from storeValue(), so the value is not
            // released here.
            json_t* entry = json_pack("{s:s,s:o}", "type", storeTypeName(value.type), "value",
                                      storeValue(value));
            if (json::invalidUtf8At(value.text) != std::string::npos) {
                json_object_set_new(entry, "not_utf8", json_true());
            }
            // The key is turned into valid UTF-8 first, because jansson refuses other keys. `name`
            // owns that text and must live until the entry has been set, and the explicit length
            // spares the call from relying on a terminating NUL.
            json::Value name = json::take(json::text(key));
            json_object_setn_new(out, json_string_value(name.get()), json_string_length(name.get()),
                                 entry);
        }
        Answer a;
        json_object_set_new(a.fields.get(), "store", out);
        return a;
    }

    Answer screenshot(const json_t* a) {
        auto path = json::string(a, "path");
        if (!path || path->empty()) {
            return Answer::fail("\"screenshot\" needs a file \"path\"");
        }
        mx::Director& director = harness.director();
        // Without a window the frame is drawn by an offscreen SDL renderer.
        mx::Renderer* renderer = harness.hasWindow() ? director.renderer() : nullptr;
        if (!renderer) {
            // Created at the first screenshot that needs it and then kept. A failed attempt leaves
            // the pointer null, so the next screenshot tries again.
            if (!offscreen) {
                mx::Size size = director.getWinSize();
                offscreen = makeOffscreenRenderer(int(size.width), int(size.height));
            }
            renderer = offscreen.get();
        }
        if (!renderer) {
            return Answer::fail("no SDL renderer could be created for the screenshot");
        }
        mx::RenderList frame;
        director.buildFrame(frame);
        std::string error;
        if (!saveAtomically(*renderer, frame, *path, error)) {
            return Answer::fail("screenshot failed: " + error);
        }
        return Answer{};
    }

    // Written beside the target, read back whole, synced, then renamed over it: the
    // path holds either the old file or the complete new picture, never part of one.
    bool saveAtomically(mx::Renderer& renderer, const mx::RenderList& frame,
                        const std::string& path, std::string& error) {
        // Placed in the target's own folder because rename() cannot move a file to another file
        // system. The process id keeps two running drivers from writing to the same temporary
        // file.
        const std::string temp = path + ".part-" + std::to_string(::getpid());
        // The failures below go through here, so the temporary file is removed and `path` is left
        // as it was. `why` is taken by value, which lets a caller pass `error` itself.
        auto fail = [&](std::string why) {
            ::unlink(temp.c_str());
            error = std::move(why);
            return false;
        };
        if (!renderer.screenshot(frame, temp, error)) {
            return fail(error);
        }
        // A full disk can let the encoder "succeed" with a short file.
        std::string readError;
        // The size is capped by kPictureBytes, so a picture above that limit is reported as one
        // that cannot be read back.
        auto bytes = mx::readInputFile(temp, mx::limits::kPictureBytes, readError);
        std::string decodeError;
        if (!bytes) {
            return fail("cannot read the picture back: " + readError);
        }
        // Reading the bytes does not show that the picture is complete, so it is decoded too. The
        // limits match the largest surface launch() accepts.
        if (!harness.director().images().decode(*bytes, mx::ImageLimits{8192, 8192}, decodeError)) {
            return fail("the picture was not written whole (" + decodeError +
                        "); is the disk full?");
        }
        // The renderer wrote the file by its path and left no descriptor to use, so it is opened
        // again; fsync() also works on one opened for reading. It has to come before the rename,
        // or a crash could leave the final name on unwritten data.
        int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        // Saved at once, because close() below may change errno.
        const int syncErrno = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!synced) {
            return fail(std::string("cannot sync the picture: ") + std::strerror(syncErrno));
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0) {
            // The message is built before fail() calls unlink(), which could change errno.
            return fail("cannot move the picture to " + path + ": " + std::strerror(errno));
        }
        return true;
    }

    std::string answer(const Answer& a) {
        if (!a.error.empty()) {
            json::Value out = json::take(json_pack("{s:b,s:s}", "ok", 0, "error", a.error.c_str()));
            return json::dump(out.get());
        }
        json_t* out = json_object();
        json_object_set_new(out, "ok", json_true());
        // The update adds references of its own, so the fields still belong to the Answer and both
        // objects are released separately.
        json_object_update(out, a.fields.get());
        json::Value owned = json::take(out);
        return json::dump(owned.get());
    }

    // Declared first and therefore destroyed last, after the offscreen renderer and the handlers
    // that use it.
    Harness harness;
    std::map<std::string, Handler> handlers;
    std::unique_ptr<mx::Renderer> offscreen;
    bool launched = false;
    int defaultWidth = 768;
    int defaultHeight = 1024;
};

Driver::Driver(HarnessOptions options, int defaultWidth, int defaultHeight)
    : impl_(std::make_unique<Impl>(std::move(options), defaultWidth, defaultHeight)) {
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Driver::~Driver() = default;

std::string Driver::handle(const std::string& line, bool& quit) {
    quit = false;
    json_error_t error;
    // The whole line counts (an embedded NUL is an error, not the line's end).
    if (size_t bad = json::invalidUtf8At(line); bad != std::string::npos) {
        return impl_->answer(
            Answer::fail("the line is not UTF-8 text (byte " + std::to_string(bad) + ")"));
    }
    json::Value command = json::take(json_loadb(line.data(), line.size(), 0, &error));
    if (!command) {
        return impl_->answer(Answer::fail(std::string("not JSON: ") + error.text));
    }
    // The parser also accepts a top-level array, which has no command name to look up.
    if (!json_is_object(command.get())) {
        return impl_->answer(Answer::fail("a command must be a JSON object"));
    }
    // "cmd" wins when both names are given; "command" is read only if "cmd" gives no string.
    auto name = json::string(command.get(), "cmd");
    if (!name) {
        name = json::string(command.get(), "command");
    }
    if (!name) {
        return impl_->answer(Answer::fail("the command needs its name in \"cmd\""));
    }
    auto it = impl_->handlers.find(*name);
    if (it == impl_->handlers.end()) {
        return impl_->answer(Answer::fail("unknown command \"" + *name + "\""));
    }
    // Set before the handler runs, so the caller still receives the answer to "quit" and stops
    // after sending it.
    quit = *name == "quit";
    return impl_->answer(it->second(command.get()));
}

int Driver::run(std::istream& in, std::ostream& out) {
    std::string line;
    // A blank line is handled like the others and gets a "not JSON" answer, which keeps one answer
    // for each line read.
    while (std::getline(in, line)) {
        bool quit = false;
        // Flushed each time, because a client that waits for the answer before sending its next
        // command would otherwise hang.
        out << handle(line, quit) << '\n' << std::flush;
        if (quit) {
            break;
        }
    }
    // Failed commands show in their answers alone; the status is 0 after "quit" and at the end of
    // input alike.
    return 0;
}

}  // namespace molarix
