/*
 * Plays the game with random input and checks its state after each event. run() starts a harness
 * on a data folder, then alternates act(), which makes one input or restart, with check(), which
 * looks at the running screen, the stored progress and the database file. The random choices made
 * here come from one generator, so a seed repeats them, and an added or removed draw shifts those
 * that follow. The first problem ends the run and keeps the folder as evidence.
 */
#include "hosts/desktop/Monkey.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Menu.h"
#include "engine/core/Sprite.h"
#include "engine/services/Store.h"
#include "game/shell/StoredKeys.h"
#include "harness/Harness.h"
#include "harness/ProgressCheck.h"
#include "hosts/desktop/Autoplay.h"

namespace molarix {
namespace {

using mx::TouchPhase;

// A node worth touching: buttons weigh most, then anything showing a picture.
struct Target {
    // Borrowed from the scene tree; used before any further frame is stepped.
    mx::Node* node;
    int weight;
};

void collectTargets(mx::Node* node, std::vector<Target>& out) {
    // A hidden node hides its whole subtree, so the children are skipped too.
    if (!node->isVisible()) {
        return;
    }
    // A node is listed at most once, as an item or as a sprite, and its children are visited
    // either way. A disabled item fails this test and goes on to the next one.
    if (auto* item = dynamic_cast<mx::MenuItem*>(node); item && item->isEnabled()) {
        out.push_back({node, 6});
    } else if (auto* sprite = dynamic_cast<mx::Sprite*>(node);
               sprite && !sprite->getTextureFile().empty()) {
        out.push_back({node, 2});
    }
    for (const auto& child : node->getChildren()) {
        collectTargets(child.get(), out);
    }
}

// One ordinary reply, then replies with unexpected parameters, an unknown method, broken JSON and
// empty text, each equally likely.
const char* const kReplies[] = {
    R"({"calling_method_name":"getInformationOfDevice","calling_method_params":{"os":"Linux"}})",
    R"({"calling_method_name":"getInformationOfDevice","calling_method_params":{"x":"-5"}})",
    R"({"calling_method_name":"getInformationOfDevice","calling_method_params":null})",
    R"({"calling_method_name":"somethingNobodyAsked"})",
    R"({"calling_method_name":"getInformationOfDevice","calling_method_params":[1,2]})",
    "{broken",
    "",
};

// One run from seed to report. The counters and the set of screens are not cleared, so a second
// run needs a new object.
class Monkey {
  public:
    explicit Monkey(const MonkeyOptions& o) : options_(o), rng_(o.seed) {}

    // Returns 0 when the events all pass, 1 at the first problem and 2 when there is no data
    // folder. Events count from 1, and with 0 events nothing is checked.
    int run() {
        if (!prepareDataDir()) {
            return 2;
        }
        start();
        for (event_ = 1; event_ <= options_.events; ++event_) {
            act();
            std::string problem = check();
            if (!problem.empty()) {
                std::fprintf(stderr,
                             "monkey: FAILED at event %llu of seed %llu (%s): %s\n"
                             "monkey: the data folder is kept at %s\n",
                             static_cast<unsigned long long>(event_),
                             static_cast<unsigned long long>(options_.seed), what_.c_str(),
                             problem.c_str(), dataDir_.c_str());
                return 1;
            }
        }
        // The game goes first, because its store file lies in the folder removed below.
        harness_.reset();
        std::string seen;
        for (const std::string& s : screens_) {
            seen += (seen.empty() ? "" : " ") + s;
        }
        std::printf(
            "monkey: %llu events of seed %llu: ok (%d restarts, %llu store checks, screens seen: "
            "%s)\n",
            static_cast<unsigned long long>(options_.events),
            static_cast<unsigned long long>(options_.seed), restarts_,
            static_cast<unsigned long long>(storeChecks_), seen.c_str());
        // Only a folder made here is deleted, never one given in the options. A failure to delete
        // does not change the result.
        if (ownsDataDir_) {
            std::error_code ec;
            std::filesystem::remove_all(dataDir_, ec);
        }
        return 0;
    }

  private:
    bool prepareDataDir() {
        dataDir_ = options_.dataDir;
        if (dataDir_.empty()) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "molarix-monkey-XXXXXX").string();
            // mkdtemp replaces the six X's in place, so `pattern` then holds the real path.
            if (!mkdtemp(pattern.data())) {
                std::fprintf(stderr, "monkey: cannot make a data folder\n");
                return false;
            }
            dataDir_ = pattern;
            ownsDataDir_ = true;
        }
        return true;
    }

    // A fresh game on the same data folder, as when the player opens it again.
    void start() {
        // The old game must be gone before the new one opens the same folder; assigning alone
        // would build the new one while the old still lived.
        harness_.reset();
        HarnessOptions ho;
        ho.contentDir = options_.contentDir;
        ho.dataDir = dataDir_;
        // Each restart gets its own game seed, which still follows from the monkey's.
        ho.seed = rng_();
        ho.quiet = true;  // the monkey provokes warnings by the thousand
        harness_ = std::make_unique<Harness>(ho);
        // Half the restarts find the patients somewhere else in their treatment (as a
        // child who played on would), so that every screen gets its share.
        mx::Store& store = harness_->director().store();
        if (store.getBool(keys::kIsFirst) && below(2) == 0) {
            const int stages1[] = {1, 5, 9};
            store.setInt(keys::kMouthNumber, stages1[below(3)]);
            // Gives 1, 3, 5 or 7. These values and the flags, each true one time in three, are
            // written before launch so that the game starts from them.
            store.setInt(keys::kMouthNumber2, 1 + 2 * below(4));
            for (const char* flag :
                 {keys::kChar1Diag, keys::kChar2Diag, keys::kPlayingFirst, keys::kPlayingFirst2}) {
                store.setBool(flag, below(3) == 0);
            }
        }
        harness_->launch(options_.width, options_.height);
        harness_->stepFrames(2);
    }

    // From 0 to n - 1; n must be above 0, or the remainder divides by zero.
    int below(int n) { return int(rng_() % uint64_t(n)); }
    // Steps of a thousandth that stay short of the far edge: for a size of 768 a draw of 500 gives
    // 384, and the largest is 767.2.
    float coordinate(float size) { return float(rng_() % 1000) / 1000.0f * size; }

    mx::Vec2 anywhere() {
        mx::Size s = harness_->director().getWinSize();
        return {coordinate(s.width), coordinate(s.height)};
    }

    // A point on a button or a picture, more often than not; anywhere otherwise.
    mx::Vec2 somewhereUseful() {
        // Collected anew for each point, since the screen may have changed since the last one.
        std::vector<Target> targets;
        if (mx::Scene* scene = harness_->director().getRunningScene()) {
            collectTargets(scene, targets);
        }
        int total = 0;
        for (const Target& t : targets) {
            total += t.weight;
        }
        // With targets on the screen, one point in five still ignores them.
        if (total == 0 || below(5) == 0) {
            return anywhere();
        }
        int pick = below(total);
        for (const Target& t : targets) {
            // Walks the weights until the pick is used up. With weights 6, 2, 2 a pick of 7 leaves
            // 1 after the first and -1 after the second, so the second is taken; picks 0 to 5 take
            // the first.
            if ((pick -= t.weight) < 0) {
                mx::Vec2 c = harness_->viewCenter(t.node);
                // Up to 10 off the centre in each direction, so touches also land near edges of
                // small nodes.
                return {c.x + float(below(21) - 10), c.y + float(below(21) - 10)};
            }
        }
        return anywhere();
    }

    void act() {
        // Out of 100: 30 taps, 25 drags, 5 second fingers, 20 waits, 3 back keys, 6 trips to the
        // background, 6 host replies, 4 taps anywhere, and the single roll 95 shared between
        // purposeful play and a restart.
        const int roll = below(100);
        if (roll < 30) {
            what_ = "tap";
            mx::Vec2 p = somewhereUseful();
            harness_->touch(TouchPhase::Began, p.x, p.y);
            harness_->stepFrames(1 + below(3));
            harness_->touch(TouchPhase::Ended, p.x, p.y);
            harness_->stepFrames(1 + below(3));
        } else if (roll < 55) {
            what_ = "drag";
            mx::Vec2 from = somewhereUseful();
            mx::Vec2 to = below(2) ? somewhereUseful() : anywhere();
            const int steps = 2 + below(25);
            harness_->touch(TouchPhase::Began, from.x, from.y);
            for (int i = 1; i <= steps; ++i) {
                // Reaches exactly 1 on the last step, so the final move lands on `to`. Four steps
                // give 0.25, 0.5, 0.75 and 1.
                const float f = float(i) / float(steps);
                harness_->stepFrames(1);
                harness_->touch(TouchPhase::Moved, from.x + (to.x - from.x) * f,
                                from.y + (to.y - from.y) * f);
            }
            harness_->stepFrames(1);
            if (below(10) != 0) {  // now and then the touch's end is lost
                harness_->touch(TouchPhase::Ended, to.x, to.y);
            }
        } else if (roll < 60) {
            what_ = "second finger";
            mx::Vec2 p = somewhereUseful();
            harness_->touch(TouchPhase::Began, p.x, p.y, 1);
            harness_->stepFrames(1);
            harness_->touch(TouchPhase::Ended, p.x, p.y, 1);
        } else if (roll < 80) {
            what_ = "wait";
            // One wait in four may last up to 240 frames, the others up to 20.
            harness_->stepFrames(1 + below(below(4) == 0 ? 240 : 20));
        } else if (roll < 83) {
            what_ = "back key";
            harness_->back();
            harness_->stepFrames(1 + below(10));
        } else if (roll < 89) {
            what_ = "background and foreground";
            harness_->background();
            // May be 0 frames, so the game can return to the foreground at once.
            harness_->stepFrames(below(5));
            harness_->foreground();
            harness_->stepFrames(1 + below(5));
        } else if (roll < 95) {
            what_ = "host reply";
            harness_->hostReply(kReplies[below(int(std::size(kReplies)))]);
            harness_->stepFrames(1);
        } else if (roll == 95 && below(3) == 0) {
            // A stretch of purposeful play (the autoplay's), so that the monkey also
            // gets deep into the visits and past their ends.
            what_ = "a stretch of purposeful play";
            AutoplayOptions bot;
            bot.out = nullptr;
            Autoplay player(bot);
            const int frames = 120 + below(1200);
            // Tests for the end before each frame, so an ended game is not stepped further; it is
            // reopened at the bottom.
            for (int i = 0; i < frames && !player.done() && !harness_->ended(); ++i) {
                player.update();
                harness_->stepFrames(1);
            }
        } else if (roll < 96) {
            // Reached when the roll is 95 and the one-in-three draw for purposeful play missed.
            what_ = "end and restart";
            ++restarts_;
            start();
        } else {
            what_ = "tap anywhere";
            mx::Vec2 p = anywhere();
            // Began and Ended arrive with no frame between them, unlike the first kind of tap.
            harness_->touch(TouchPhase::Began, p.x, p.y);
            harness_->touch(TouchPhase::Ended, p.x, p.y);
            harness_->stepFrames(1);
        }
        // The back key on the title screen ends the game; the player opens it again.
        if (harness_->ended()) {
            // Appended rather than replaced, so a failure report still names the input that came
            // before. check() then sees the reopened game.
            what_ += ", then the game ended and was opened again";
            ++restarts_;
            start();
        }
    }

    // Returns an empty string when all is well, otherwise the first problem found.
    std::string check() {
        mx::Director& d = harness_->director();
        mx::Scene* scene = d.getRunningScene();
        if (!scene) {
            return "no screen is running";
        }
        // A screen is named after the scene's first child, or after the scene itself when it has
        // none.
        screens_.insert(scene->getChildren().empty() ? scene->className()
                                                     : scene->getChildren().front()->className());
        std::string problem = progressProblem(d.store());
        if (!problem.empty()) {
            return "stored progress the game cannot produce: " + problem;
        }
        return storeProblem(d.store());
    }

    // The file opens as a database, passes the quick check and holds what the game
    // holds in memory.
    std::string storeProblem(const mx::Store& store) {
        if (!store.isOpen()) {
            return "the store is not open";
        }
        ++storeChecks_;
        const std::string path = dataDir_ + "/settings.sqlite";
        sqlite3* db = nullptr;
        std::string problem;
        // Read-only, so the check cannot alter the file. This second connection sees only
        // committed data: a value the game had not yet committed would show up as a difference.
        // SQLite usually hands back a handle even on failure, which serves for the message and is
        // closed below.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            problem = std::string("the store does not open: ") + sqlite3_errmsg(db);
        }
        std::string check;
        if (problem.empty()) {
            // A sound file answers with the single row "ok". Fault rows are joined into one text,
            // and a query that fails leaves it empty; neither equals "ok".
            sqlite3_exec(
                db, "PRAGMA quick_check",
                [](void* out, int, char** values, char**) {
                    *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                    return 0;
                },
                &check, nullptr);
            if (check != "ok") {
                problem = "the store fails its check: " + check;
            }
        }
        size_t rows = 0;
        if (problem.empty()) {
            sqlite3_stmt* select = nullptr;
            sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &select, nullptr);
            // A failed prepare leaves `select` null, and then 0 rows go to the count below.
            while (select && sqlite3_step(select) == SQLITE_ROW) {
                ++rows;
                // These pointers last only until the next step or the finalize, so they are
                // compared and copied within the loop body.
                const char* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                const char* value = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                auto it = store.all().find(key ? key : "");
                if (it == store.all().end() || it->second.text != (value ? value : "")) {
                    problem = std::string("the file holds ") + (key ? key : "?") + " = " +
                              (value ? value : "") + ", the game another value";
                    break;
                }
            }
            sqlite3_finalize(select);
            // The loop has shown that each row is in memory with the same text; equal counts then
            // rule out a key that exists only in memory, as with 5 rows against 6 keys.
            if (problem.empty() && rows != store.all().size()) {
                problem = "the file holds " + std::to_string(rows) + " keys, the game " +
                          std::to_string(store.all().size());
            }
        }
        // The statement is finalized before this, as sqlite3_close refuses a connection with open
        // statements.
        sqlite3_close(db);
        return problem;
    }

    MonkeyOptions options_;
    std::mt19937_64 rng_;
    std::unique_ptr<Harness> harness_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    uint64_t event_ = 0;
    // The latest input in words, for the failure message.
    std::string what_;
    int restarts_ = 0;
    // Counts the checks that went on to the file, after the store was found open.
    uint64_t storeChecks_ = 0;
    std::set<std::string> screens_;
};

}  // namespace

int runMonkey(const MonkeyOptions& options) {
    return Monkey(options).run();
}

}  // namespace molarix
