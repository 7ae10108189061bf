// Particle effects: the property-list reader, emission, the end of an effect, and
// independence from the game's random source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/ParticleSystem.h"
#include "tests/engine/HeadlessDirectorFixture.h"

namespace mx::testing {
namespace {

// A short additive burst: emits for 0.2 s at 50 per second, each particle lives
// 0.5 s (at most 0.6 s); the texture file is not there.
const char* const kBurst = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>configName</key><string>burst</string>
    <key>emitterType</key><integer>0</integer>
    <key>maxParticles</key><integer>40</integer>
    <key>duration</key><real>0.2</real>
    <key>emissionRate</key><real>50</real>
    <key>particleLifespan</key><real>0.5</real>
    <key>particleLifespanVariance</key><real>0.1</real>
    <key>angle</key><integer>90</integer>
    <key>angleVariance</key><real>20</real>
    <key>speed</key><real>200</real>
    <key>gravityx</key><real>0</real>
    <key>gravityy</key><real>-300</real>
    <key>sourcePositionVariancex</key><real>5</real>
    <key>startParticleSize</key><real>12</real>
    <key>finishParticleSize</key><real>4</real>
    <key>rotationEnd</key><real>90</real>
    <key>startColorRed</key><real>1</real>
    <key>startColorGreen</key><real>0.5</real>
    <key>startColorBlue</key><real>0.25</real>
    <key>startColorAlpha</key><real>1</real>
    <key>startColorVarianceAlpha</key><real>0</real>
    <key>finishColorAlpha</key><real>0</real>
    <key>blendFuncSource</key><integer>770</integer>
    <key>blendFuncDestination</key><integer>1</integer>
    <key>textureFileName</key><string>spark.png</string>
</dict>
</plist>
)";

// Looks for the exact duration entry of kBurst, so the text must still hold it with the value 0.2;
// otherwise find() returns npos and replace() throws. A duration of "-1" makes the effect endless.
std::string withDuration(const std::string& text, const char* duration) {
    std::string out = text;
    const std::string key = "<key>duration</key><real>0.2</real>";
    out.replace(out.find(key), key.size(),
                std::string("<key>duration</key><real>") + duration + "</real>");
    return out;
}

class ParticleTest : public HeadlessDirectorTest {
  protected:
    void writeFile(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before an effect reads it.
        std::ofstream(content.file(name)) << text;
    }
    // Runs the effect in a scene of its own; returns the node that holds it.
    Node* runEffect(const std::string& file, std::weak_ptr<ParticleSystem>& effect) {
        auto scene = Scene::create();
        Node* holder = scene->addChild(Node::create());
        auto ps = ParticleSystem::create(file);
        effect = ps;
        holder->addChild(ps)->setPosition(300, 400);
        director().runWithScene(scene);
        return holder;
    }
};

TEST_F(ParticleTest, ReaderTakesRealsIntegersStringsAndBlending) {
    ParticleConfig c;
    std::string error;
    ASSERT_TRUE(parseParticleFile(kBurst, c, error)) << error;
    EXPECT_EQ(c.maxParticles, 40);
    EXPECT_FLOAT_EQ(c.duration, 0.2f);
    EXPECT_FLOAT_EQ(c.emissionRate, 50);
    EXPECT_FLOAT_EQ(c.angle, 90);
    EXPECT_FLOAT_EQ(c.angleVariance, 20);
    EXPECT_EQ(c.gravity, (Vec2{0, -300}));
    // The file gives only the x variance; the missing y counterpart reads as 0.
    EXPECT_EQ(c.sourceVariance, (Vec2{5, 0}));
    EXPECT_FLOAT_EQ(c.finishSize, 4);
    EXPECT_FLOAT_EQ(c.finishSpin, 90);
    EXPECT_FLOAT_EQ(c.startColor[2], 0.25f);
    EXPECT_FLOAT_EQ(c.finishColor[3], 0);
    EXPECT_FLOAT_EQ(c.finishColor[0], 0) << "absent keys read as 0";
    EXPECT_FLOAT_EQ(c.radialAccel, 0);
    EXPECT_TRUE(c.additive);
    EXPECT_EQ(c.textureFile, "spark.png");

    std::string normal = kBurst;
    // The first match is the blend destination, as no earlier integer in kBurst is exactly 1; 20
    // is the length of the text replaced. With 771 in its place the blending is no longer
    // additive.
    normal.replace(normal.find("<integer>1</integer>"), 20, "<integer>771</integer>");
    ASSERT_TRUE(parseParticleFile(normal, c, error));
    EXPECT_FALSE(c.additive);
}

// The inputs fail at different depths: no text, broken markup, a list with no dictionary, and a
// dictionary with no entries. Each must also leave a message, which callers can log.
TEST_F(ParticleTest, ReaderRejectsWhatIsNotAParticleFile) {
    for (const char* text :
         {"", "not xml at all <", "<plist><array/></plist>", "<plist><dict></dict></plist>"}) {
        ParticleConfig c;
        std::string error;
        EXPECT_FALSE(parseParticleFile(text, c, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// Changes the value of one key in a property list, or adds the key as a real just before the
// closing dict tag if it is absent.
std::string withKey(const std::string& text, const char* key, const char* value) {
    std::string out = text;
    const std::string open = std::string("<key>") + key + "</key>";
    size_t at = out.find(open);
    if (at == std::string::npos) {
        at = out.find("</dict>");
        out.insert(at, open + "<real>" + value + "</real>\n");
        return out;
    }
    // Skips the value's opening tag and replaces only the text up to the next tag. The element
    // type stays, so maxParticles given as "2e9" is still inside an integer element and the reader
    // has to cope with that.
    size_t start = out.find('>', out.find('<', at + open.size())) + 1;
    size_t end = out.find('<', start);
    out.replace(start, end - start, value);
    return out;
}

TEST_F(ParticleTest, NumbersBeyondTheCapsAreCappedAndNonFiniteOnesRefused) {
    struct Case {
        const char* key;
        const char* value;
        // Whether the parse should succeed. A number that is too large is capped and read; one
        // that is not finite fails the whole file.
        bool read;
        const char* note;  // in the capped list ("" for none)
    };
    const Case cases[] = {
        {"maxParticles", "2e9", true, "maxParticles 2000000000 capped to 2000"},
        {"maxParticles", "1e30", true, "capped to 2000"},
        {"maxParticles", "-5", true, ""},
        {"emissionRate", "1000000", true, "emissionRate 1e+06 capped to 10000"},
        {"particleLifespan", "1e9", true, "particleLifespan 1e+09 capped to 60"},
        {"speed", "1e30", true, "speed 1e+30 capped to 1e+06"},
        {"maxParticles", "nan", false, ""},
        {"blendFuncDestination", "inf", false, ""},
        {"speed", "-inf", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        ParticleConfig config;
        std::string error, capped;
        ASSERT_EQ(parseParticleFile(withKey(kBurst, c.key, c.value), config, error, &capped),
                  c.read)
            << error;
        if (!c.read) {
            EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
            // After a refusal the contents of config are not looked at.
            continue;
        }
        // An empty note is found in any text, so for those cases it is the next check that counts:
        // it demands that nothing was reported.
        EXPECT_NE(capped.find(c.note), std::string::npos) << capped;
        EXPECT_EQ(capped.empty(), std::string(c.note).empty()) << capped;
        // This covers the -5 case, which is raised to at least 0 without an entry in the capped
        // list.
        EXPECT_GE(config.maxParticles, 0);
        EXPECT_LE(config.maxParticles, particleLimits::kMaxParticles);
        EXPECT_LE(config.emissionRate, particleLimits::kMaxEmissionRate);
        // The cap applies to the sum, the longest life a particle can have. A lifespan of 60 with
        // the file's variance of 0.1 would already be over it.
        EXPECT_LE(config.lifespan + config.lifespanVariance, particleLimits::kMaxLifespan);
    }
}

TEST_F(ParticleTest, AFileAskingForAMillionParticlesRunsCappedWithOneLine) {
    // Three values are over their caps and the effect is endless, so particles keep coming for the
    // whole run.
    std::string text = withKey(withKey(withDuration(kBurst, "-1"), "maxParticles", "1000000"),
                               "emissionRate", "1000000");
    writeFile("greedy.plist", withKey(text, "particleLifespan", "1000"));
    std::weak_ptr<ParticleSystem> effect;
    runEffect("greedy.plist", effect);
    frames(600);
    ASSERT_FALSE(effect.expired());
    EXPECT_LE(effect.lock()->particleCount(), size_t(particleLimits::kMaxParticles));
    int lines = 0;
    for (const Event& e : events) {
        // Each comparison adds 0 or 1. Three capped values must still give a single line, and the
        // 600 frames must not repeat it.
        lines += e.type == "log" &&
                 e.field("text")->find("greedy.plist asks too much") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(ParticleTest, FiniteEffectEmitsThenRemovesItself) {
    writeFile("burst.plist", kBurst);
    writePng("spark.png", 8, 8, 255, 255, 255);
    std::weak_ptr<ParticleSystem> effect;
    Node* holder = runEffect("burst.plist", effect);

    seconds(0.1);
    ASSERT_FALSE(effect.expired());
    EXPECT_TRUE(effect.lock()->isActive());
    // 50 per second for 0.1 s is about 5 particles; asking for more than 2 leaves room for frame
    // timing.
    EXPECT_GT(effect.lock()->particleCount(), 2u);
    const auto& quads = director().lastFrame().quads;
    // Nothing else in the scene draws, so there is one quad for each live particle.
    ASSERT_EQ(quads.size(), effect.lock()->particleCount());
    EXPECT_EQ(quads[0].blend, BlendMode::Additive);
    EXPECT_EQ(quads[0].texture->name, "spark.png");
    EXPECT_GT(quads[0].color.r, quads[0].color.g);
    // Green starts at 0.5, about 127 of 255, and fades towards 0, so it should not get above this.
    EXPECT_LT(quads[0].color.g, 130);

    // 0.3 s in all: past the 0.2 s of emission, but before the first particles can die at 0.4 s.
    // The effect must be inactive and still present.
    seconds(0.2);
    ASSERT_FALSE(effect.expired());
    EXPECT_FALSE(effect.lock()->isActive()) << "emission ends after its duration";

    seconds(0.6);  // the last particle was born by 0.22 s and lives at most 0.6 s
    EXPECT_TRUE(effect.expired());
    // The effect takes itself out of its parent, so no spent child stays behind in the holder.
    EXPECT_TRUE(holder->getChildren().empty());
    EXPECT_TRUE(director().lastFrame().quads.empty());
}

TEST_F(ParticleTest, EndlessEffectRunsUntilRemoved) {
    writeFile("spray.plist", withDuration(kBurst, "-1"));
    std::weak_ptr<ParticleSystem> effect;
    Node* holder = runEffect("spray.plist", effect);
    seconds(10);
    ASSERT_FALSE(effect.expired());
    EXPECT_TRUE(effect.lock()->isActive());
    // 50 per second, each living about 0.5 s, settles near 25 particles. The bounds of 15 and 40
    // lie on either side, 40 being the file's own maximum.
    EXPECT_GT(effect.lock()->particleCount(), 15u);
    EXPECT_LE(effect.lock()->particleCount(), 40u);

    holder->removeAllChildren();
    EXPECT_TRUE(effect.expired());
    // Runs on after the removal to show that no timer or drawing step still reaches for the freed
    // effect.
    frames(2);
}

// A missing file still yields a node that can be added and positioned, so callers need no special
// case. It removes itself within the first frame and leaves one log line naming the file.
TEST_F(ParticleTest, MissingFileShowsNothingAndEndsAtOnce) {
    std::weak_ptr<ParticleSystem> effect;
    runEffect("nothing.plist", effect);
    frames(1);
    EXPECT_TRUE(effect.expired());
    int lines = 0;
    for (const Event& e : events) {
        lines += e.type == "log" && e.field("text") &&
                 e.field("text")->find("nothing.plist") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(ParticleTest, EffectsAreRepeatableAndLeaveTheGameRandomSourceAlone) {
    writeFile("burst.plist", kBurst);
    // Steps a new effect by hand, without running its scene, so both calls get the same number of
    // equal steps. The quads are returned by value and outlive the render list.
    auto positionsAfter = [&](float t) {
        auto ps = ParticleSystem::create("burst.plist");
        auto scene = Scene::create();
        scene->addChild(ps);
        for (float s = 0; s < t; s += kFrame) {
            ps->update(kFrame);
        }
        RenderList list;
        scene->visit(list, AffineTransform{}, 1.0f);
        return list.quads;
    };
    // The last check holds only if the director's source is still where a fresh Random(7) starts,
    // so a single draw from it by an effect would make the two numbers differ.
    Random reference(7);
    auto first = positionsAfter(0.15f);
    auto second = positionsAfter(0.15f);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // Compared exactly, with no tolerance: the same steps and the same random draws must give
        // the same corners.
        EXPECT_EQ(first[i].corners[0], second[i].corners[0]);
    }
    EXPECT_EQ(director().random().next(), reference.next());
}

// The game's own particle files, read from the source tree, end as their notes say.
struct ShippedEffect {
    const char* file;
    // Counted from after the three opening frames of the test, not from the start of the effect.
    float goneBy;  // seconds; 0: runs until removed
};
// GoogleTest finds this by argument lookup, so it has to share a namespace with ShippedEffect; it
// makes failures show the file name instead of raw bytes.
void PrintTo(const ShippedEffect& e, std::ostream* os) {
    *os << e.file;
}

// ParticleTest brings the director and the file helpers; the interface adds GetParam(), which a
// plain fixture lacks.
class ShippedParticles : public ParticleTest,
                         public ::testing::WithParamInterface<ShippedEffect> {};

TEST_P(ShippedParticles, EndAsDescribed) {
    // Built from the path of this source file as the compiler saw it, so it may not be reachable
    // where the tests run. The test is then skipped rather than failed.
    const std::filesystem::path dir =
        std::filesystem::path(__FILE__).parent_path() / "../../content/particles";
    std::ifstream in(dir / GetParam().file);
    if (!in) {
        GTEST_SKIP() << "no particle sources at " << dir;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Copied into the test's content folder because effects are loaded from there by name. The
    // pictures are not copied, so the checks count particles and do not look at textures.
    writeFile(GetParam().file, text);
    std::weak_ptr<ParticleSystem> effect;
    runEffect(GetParam().file, effect);
    // A few frames give even a slow emitter time to produce a first particle.
    frames(3);
    ASSERT_FALSE(effect.expired());
    EXPECT_GT(effect.lock()->particleCount(), 0u);
    if (GetParam().goneBy > 0) {
        seconds(GetParam().goneBy);
        EXPECT_TRUE(effect.expired());
    } else {
        // An endless effect can only be watched for a limited time; here it must still be there
        // after 20 s.
        seconds(20);
        EXPECT_FALSE(effect.expired());
    }
}

INSTANTIATE_TEST_SUITE_P(Particles, ShippedParticles,
                         ::testing::Values(ShippedEffect{"ToolDone.plist", 1.4f},
                                           ShippedEffect{"doneFirework.plist", 1.6f},
                                           ShippedEffect{"sparkDrill.plist", 0.65f},
                                           ShippedEffect{"smokeLaser.plist", 1.7f},
                                           ShippedEffect{"waterSprayBrace.plist", 0}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // name is cut at the dot: "ToolDone.plist" becomes "ToolDone".
                             std::string n = info.param.file;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace mx::testing
