// The picture codec and the text rasteriser on real files and the real DejaVu fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/backend/codecs/Codecs.h"
#include "tests/support/PngChecksum.h"
#include "tests/support/TempDir.h"

namespace mx {
namespace {

// A file that cannot be opened gives an empty vector, not an error, so a failed save shows up only
// later, in the decoder.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Red follows x and green follows y, so a swapped or shifted pixel shows. The products fit a byte
// only up to x = 6 and y = 4 (both 240); larger pictures would wrap round. Alpha is 100 so that a
// save that drops it can be told from one that keeps it.
Image checkerImage(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.rgba.insert(img.rgba.end(), {uint8_t(x * 40), uint8_t(y * 60),
                                             uint8_t((x + y) % 2 ? 255 : 0), uint8_t(100)});
        }
    }
    return img;
}

// Writes the high byte first, as PNG stores its numbers: 100000 becomes 00 01 86 A0. The caller
// must make sure that four bytes exist at the offset.
void putBe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    }
}

class CodecsTest : public ::testing::Test {
  protected:
    std::unique_ptr<ImageCodec> codec = makePngCodec();
    testing::TempDir dir;
    ImageLimits limits;
    std::string error;
};

TEST_F(CodecsTest, SavedPngDecodesToTheSameColoursWithAlphaDropped) {
    Image original = checkerImage(5, 3);
    ASSERT_TRUE(codec->savePng(original, dir.file("a.png"), error)) << error;
    auto decoded = codec->decode(readFile(dir.file("a.png")), limits, error);
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(decoded->width, 5);
    ASSERT_EQ(decoded->height, 3);
    // Four bytes a pixel. The colours must come back unchanged, not multiplied by the alpha of
    // 100, and the alpha itself reads 255.
    for (size_t i = 0; i < original.rgba.size(); i += 4) {
        EXPECT_EQ(decoded->rgba[i], original.rgba[i]) << "pixel " << i / 4;
        EXPECT_EQ(decoded->rgba[i + 1], original.rgba[i + 1]) << "pixel " << i / 4;
        EXPECT_EQ(decoded->rgba[i + 2], original.rgba[i + 2]) << "pixel " << i / 4;
        EXPECT_EQ(decoded->rgba[i + 3], 255) << "saved colour only";
    }
}

TEST_F(CodecsTest, SavingAnEmptyPictureOrToAMissingFolderFails) {
    EXPECT_FALSE(codec->savePng(Image{}, dir.file("empty.png"), error));
    EXPECT_FALSE(error.empty());
    // Cleared so that the message of the first failure cannot pass for one from the second.
    error.clear();
    EXPECT_FALSE(codec->savePng(checkerImage(2, 2), dir.file("no/such/dir/x.png"), error));
    EXPECT_FALSE(error.empty());
}

// A copy of `png` whose header says `w` x `h`, with a matching checksum, so that the
// header can lie consistently.
std::vector<uint8_t> withHeaderSize(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
    // A PNG opens with 8 bytes of signature and 4 of chunk length. The chunk type is then at 12,
    // the width at 16, the height at 20 and the checksum at 29. The checksum covers type and data,
    // 4 + 13 = 17 bytes from 12, so it must be computed after both sizes are written. The vector
    // is taken by value, so the caller's copy stays as it was.
    putBe32(png, 16, w);
    putBe32(png, 20, h);
    putBe32(png, 29, testing::pngCrc32(png.data() + 12, 17));
    return png;
}

TEST_F(CodecsTest, ProbeGivesTheHeaderSizeThatDecodingUses) {
    ASSERT_TRUE(codec->savePng(checkerImage(7, 5), dir.file("p.png"), error)) << error;
    const std::vector<uint8_t> png = readFile(dir.file("p.png"));
    int w = 0, h = 0;
    ASSERT_TRUE(codec->probe(png, limits, w, h, error)) << error;
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    auto decoded = codec->decode(png, limits, error);
    ASSERT_TRUE(decoded) << error;
    // Callers may reserve space from the probed size, so it has to agree with what decoding gives.
    EXPECT_EQ(decoded->width, w);
    EXPECT_EQ(decoded->height, h);
    EXPECT_TRUE(decoded->hasPixels());
}

TEST_F(CodecsTest, RefusesWhatIsNotASanePngPicture) {
    Image small = checkerImage(4, 4);
    ASSERT_TRUE(codec->savePng(small, dir.file("s.png"), error)) << error;
    const std::vector<uint8_t> png = readFile(dir.file("s.png"));

    std::vector<uint8_t> badChecksum = png;
    // Byte 29 is the first of the header's checksum; one flipped bit spoils it and leaves the size
    // readable.
    badChecksum[29] ^= 1;
    // Forty bytes keep the signature and the whole header, which end at 33, but cut the next chunk
    // short. The size can still be read, while the pixels cannot.
    std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
    // 35 bytes of GIF whose screen is 65535 x 65535, under a PNG's name.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0, 0, 0};
    gif.resize(35, 0);

    ImageLimits tinyBytes;
    tinyBytes.maxBytes = 16;
    ImageLimits narrow;
    // Only the width is narrowed. The height keeps its default, which is why the expected message
    // says 3 x 4096.
    narrow.maxWidth = 3;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ImageLimits limits;
        // A part of the message is enough, so the codec may add details around it.
        const char* errorHas;
    } cases[] = {
        {"empty", {}, {}, "not a PNG picture"},
        {"garbage",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0, 1, 2, 3},
         {},
         "not a PNG picture"},
        {"gif", gif, {}, "not a PNG picture (GIF data)"},
        {"jpeg", {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F'}, {}, "(JPEG data)"},
        {"bmp", {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}, {}, "(BMP data)"},
        {"huge png header", withHeaderSize(png, 100000, 100000), {}, "too large: 100000 x 100000"},
        {"wider than the limit", png, narrow, "too large: 4 x 4 (limit 3 x 4096)"},
        {"header checksum wrong", badChecksum, {}, "invalid chunk checksum"},
        {"too many bytes", png, tinyBytes, "data too large"},
        {"truncated png", truncated, {}, "decode failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same string serves each case; without this an old message could satisfy the search
        // below.
        error.clear();
        EXPECT_FALSE(codec->decode(c.bytes, c.limits, error));
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        int w = 0, h = 0;
        // Their sizes are sound; the rest shows only when decoding.
        if (std::string(c.name) != "truncated png" &&
            std::string(c.name) != "header checksum wrong") {
            std::string probeError;
            // Where the header alone shows the fault, probing must refuse with the very message
            // that decoding gave.
            EXPECT_FALSE(codec->probe(c.bytes, c.limits, w, h, probeError));
            EXPECT_EQ(probeError, error);
        }
    }
}

// Neither outcome may leave a ".part" file next to the target: the failed save has none to leave,
// and the good one must have cleared its own away.
TEST_F(CodecsTest, AFailedSaveLeavesNoFileBehind) {
    const std::string path = dir.file("no/such/dir/x.png");
    EXPECT_FALSE(codec->savePng(checkerImage(2, 2), path, error));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    ASSERT_TRUE(codec->savePng(checkerImage(2, 2), dir.file("ok.png"), error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("ok.png.part")));
}

// Ink: pixels the text covers.
struct Ink {
    int rows = 0;
    // The start values lie beyond real pixels, so the first covered pixel replaces them all.
    // Without ink they stay, and max is less than min.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    // The sum of the alpha values, so soft edges count in part; it serves to compare how heavy two
    // texts are.
    long total = 0;
    // Stays true for a picture without ink, so it says something only together with a check that
    // there is some.
    bool allWhite = true;
};

Ink inkOf(const Image& img) {
    Ink ink;
    for (int y = 0; y < img.height; ++y) {
        bool any = false;
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            if (p[3] > 0) {
                any = true;
                ink.total += p[3];
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
                ink.allWhite = ink.allWhite && p[0] == 255 && p[1] == 255 && p[2] == 255;
            }
        }
        // Adds one for a row with at least one covered pixel, however many there are, so gaps
        // between lines are not counted.
        ink.rows += any;
    }
    return ink;
}

class TextTest : public ::testing::Test {
  protected:
    // A folder without fonts: the system's DejaVu fonts are the fallback.
    testing::TempDir dir;
    std::unique_ptr<TextRasterizer> text = makeTtfTextRasterizer(dir.path());

    // An empty box leaves the picture at the text's own size, and an empty font name gives the
    // regular face. The align values are 0 for left, 1 for centre and 2 for right.
    Image render(const std::string& s, float size, Size box = {}, int align = 0,
                 const std::string& font = "") {
        TextStyle style;
        style.fontName = font;
        style.size = size;
        style.box = box;
        style.align = align;
        return text->render(s, style);
    }
};

TEST_F(TextTest, WithoutABoxThePictureIsTheTextsOwnSizeWhiteOnTransparent) {
    Image img = render("Molarix", 24);
    ASSERT_FALSE(img.empty());
    // The bounds are loose because the exact size depends on the font's measures.
    EXPECT_GT(img.width, 60);
    EXPECT_LT(img.width, 140);
    EXPECT_GE(img.height, 24);
    EXPECT_LT(img.height, 40);
    Ink ink = inkOf(img);
    EXPECT_TRUE(ink.allWhite);
    EXPECT_EQ(img.rgba[3], 0) << "the top-left corner is transparent";
}

TEST_F(TextTest, ABoxGivesExactlyItsSizeWithWrappedTextFromTheTop) {
    const std::string sentence = "Brush your teeth every morning and every night";
    Image boxed = render(sentence, 20, {150, 200});
    ASSERT_EQ(boxed.width, 150);
    ASSERT_EQ(boxed.height, 200);
    Ink ink = inkOf(boxed);
    EXPECT_LT(ink.minY, 10) << "text starts at the top";
    EXPECT_LE(ink.maxX, 149);
    Image oneLine = render(sentence, 20);
    // Rows with ink are compared rather than heights, since the box fixes the height at 200
    // whatever the text does.
    EXPECT_GT(ink.rows, inkOf(oneLine).rows * 2) << "wrapped into several lines";

    // A box smaller than the text clips it rather than growing.
    Image clipped = render(sentence, 20, {60, 10});
    EXPECT_EQ(clipped.width, 60);
    EXPECT_EQ(clipped.height, 10);
}

TEST_F(TextTest, LinesAlignLeftCentreOrRightInTheBox) {
    const Size box{300, 40};
    Ink left = inkOf(render("tooth", 20, box, 0));
    Ink centre = inkOf(render("tooth", 20, box, 1));
    Ink right = inkOf(render("tooth", 20, box, 2));
    EXPECT_LT(left.minX, 5);
    // The middle of the ink is compared with the middle of the 300-wide box. A few pixels of slack
    // allow for the blank margins of the letters.
    EXPECT_NEAR((centre.minX + centre.maxX) / 2.0, 150, 6);
    EXPECT_GT(right.maxX, 300 - 6);
    // Each line aligns by itself: the short second line sits in the middle too.
    Image two = render("a long first line\nab", 20, box, 1);
    Image bottomHalf = two;
    // Blanks the top 22 rows, 300 * 4 bytes each, so that only ink of the second line is measured.
    // Its centre would lie well to the left of 150 if it were lined up with the start of the
    // longer line above.
    std::fill(bottomHalf.rgba.begin(), bottomHalf.rgba.begin() + size_t(box.width) * 4 * 22, 0);
    Ink second = inkOf(bottomHalf);
    EXPECT_NEAR((second.minX + second.maxX) / 2.0, 150, 8);
}

TEST_F(TextTest, NewlinesMakeMoreLinesAndBoldIsHeavier) {
    Ink one = inkOf(render("ab", 20));
    Image twoImg = render("a\nb", 20);
    Ink two = inkOf(twoImg);
    // One and a half times the height is enough to prove a second line without fixing the line
    // spacing.
    EXPECT_GT(twoImg.height, render("ab", 20).height * 3 / 2);
    EXPECT_GT(two.maxY - two.minY, (one.maxY - one.minY) * 3 / 2);

    Image regular = render("Happy teeth", 24);
    Image bold = render("Happy teeth", 24, {}, 0, "bold");
    // The same words must carry over a tenth more ink in bold.
    EXPECT_GT(inkOf(bold).total, inkOf(regular).total * 11 / 10);
    EXPECT_GE(bold.width, regular.width);
}

// A line typed out shows the left part of the line's picture: each prefix's picture is
// that part, as wide as the rasteriser measures it without drawing.
TEST_F(TextTest, EachPrefixOfALineIsTheLeftPartOfItsPictureAndAsWideAsMeasured) {
    struct Case {
        std::string line;
        float size;
        std::string font;
    };
    for (const Case& c :
         {Case{" Brush your teeth, it will take 2 visits.", 36, ""},
          Case{"Happy teeth for a perfect smile!", 50, "bold"}, Case{"Z\xc3\xa4hne", 24, ""}}) {
        SCOPED_TRACE(c.line);
        TextStyle style;
        style.fontName = c.font;
        style.size = c.size;
        const std::vector<int> widths = text->prefixWidths(c.line, style);
        // There is one width for each byte, not for each character: "Z\xc3\xa4hne" shows five
        // letters and gives six widths.
        ASSERT_EQ(widths.size(), c.line.size());
        const Image whole = text->render(c.line, style);
        EXPECT_EQ(widths.back(), whole.width);
        for (size_t n = 1; n <= c.line.size(); ++n) {
            // A prefix that ends inside a character has no picture of its own, so its width
            // repeats the one before: for the third text, n = 2 has the width of "Z" alone.
            if (continuesCharacter(c.line, n)) {
                EXPECT_EQ(widths[n - 1], n > 1 ? widths[n - 2] : 0) << "inside a character";
                continue;
            }
            const Image part = text->render(c.line.substr(0, n), style);
            // This and the height are asserted, not just expected, because the row comparison
            // below would read outside the pictures if the sizes did not match.
            ASSERT_EQ(widths[n - 1], part.width) << n << " bytes";
            ASSERT_EQ(part.height, whole.height);
            bool same = true;
            for (int y = 0; y < part.height && same; ++y) {
                // Rows are compared one at a time because the two pictures have different row
                // lengths: row y starts at y * part.width * 4 in one and at y * whole.width * 4 in
                // the other. Only the width of the part is compared.
                same = std::equal(part.rgba.begin() + ptrdiff_t(y) * part.width * 4,
                                  part.rgba.begin() + ptrdiff_t(y + 1) * part.width * 4,
                                  whole.rgba.begin() + ptrdiff_t(y) * whole.width * 4);
            }
            EXPECT_TRUE(same) << "the first " << n << " bytes";
        }
    }
}

// Without a box there is nothing to give the picture a size, so it is empty. With one, the size
// holds and the pixels are fully transparent.
TEST_F(TextTest, EmptyTextGivesAnEmptyPictureOrAnEmptyBox) {
    EXPECT_TRUE(render("", 20).empty());
    Image box = render("", 20, {30, 20});
    EXPECT_EQ(box.width, 30);
    EXPECT_EQ(box.height, 20);
    EXPECT_EQ(inkOf(box).total, 0);
}

}  // namespace
}  // namespace mx
