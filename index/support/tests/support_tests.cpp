// Tests of the list and optional conveniences, hexadecimal colours, image references and the
// Xcode launcher's order of fall-backs.
#include "index/support/collections.h"
#include "index/support/color.h"
#include "index/support/image.h"
#include "index/support/xcode_launcher.h"
#include "platform/workspace/testing/recording_services.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using namespace orvanta;

TEST(Collections, UniqueKeepsFirstOccurrencesInOrder) {
    // The later 1 and 2 are dropped and the first ones keep their places; an empty list stays
    // empty.
    EXPECT_EQ(unique(std::vector<int>{1, 2, 1, 3, 2}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(unique(std::vector<std::string>{}), std::vector<std::string>{});
}

TEST(Collections, StablePartitionKeepsTheOrderOnBothSides) {
    const auto parts = stablePartition(std::vector<int>{5, 2, 8, 1, 4, 7}, [](int v) { return v % 2 == 0; });
    EXPECT_EQ(parts.matching, (std::vector<int>{2, 8, 4}));
    EXPECT_EQ(parts.nonMatching, (std::vector<int>{5, 1, 7}));
}

// The empty case holds because the loop never runs, so front() is never read.
TEST(Collections, AllEqualIsTrueForAnEmptyList) {
    EXPECT_TRUE(allEqual(std::vector<int>{}));
    EXPECT_TRUE(allEqual(std::vector<int>{4, 4, 4}));
    EXPECT_FALSE(allEqual(std::vector<int>{4, 4, 5}));
}

TEST(Collections, OptionalsRunTheirBodiesOnlyWhenNeeded) {
    // runs counts body calls across the whole test: it is 3 after the applyIfExists calls and must
    // still be 3 after orElse with a value, which shows that body was skipped.
    int runs = 0;
    applyIfExists(std::optional<int>(3), [&](int v) { runs += v; });
    applyIfExists(std::optional<int>(), [&](int v) { runs += v; });
    EXPECT_EQ(runs, 3);
    EXPECT_THROW(applyIfExists(std::optional<int>(1), [](int) { throw std::runtime_error("x"); }),
                 std::runtime_error);

    EXPECT_EQ(orElse(std::optional<int>(1),
                     [&]() -> int {
                         ++runs;
                         return 2;
                     }),
              1);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(orElse(std::optional<int>(), [] { return 2; }), 2);
    // A body that yields an optional makes orElse return the optional itself. An empty result from
    // the body stays nullopt, and a present 7 wins over the body's 8.
    EXPECT_EQ(orElse(std::optional<int>(), [] { return std::optional<int>(); }), std::nullopt);
    EXPECT_EQ(orElse(std::optional<int>(7), [] { return std::optional<int>(8); }), 7);
    // The body runs only because the value is missing, and its exception reaches the caller.
    EXPECT_THROW(orElse(std::optional<int>(), []() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
}

// Expected components are bytes from 0 to 255; the test divides them by 255 to compare with the
// colour's 0-1 values.
struct HexCase {
    const char* text;
    int red, green, blue, alpha;
};

TEST(HexColor, ReadsBothStoredFormsAndFallsBackToOpaqueBlack) {
    // "#FFF" and "#abc" triple each digit by 17, and "80FF0000" has eight digits, so its alpha is
    // 0x80. "12345" has five digits and falls back to black. "#12G456" stops reading at G, giving
    // 0x12, but its trimmed length is still 6, so RRGGBB splits it into red 0, green 0, blue 0x12.
    const HexCase cases[] = {
        // Tags made by the user ("#" and six digits) and the default tags (six bare digits).
        {"#FFFFFF", 255, 255, 255, 255},
        {"FFFFFF", 255, 255, 255, 255},
        {"#FFF", 255, 255, 255, 255},
        {"#1E90ff", 0x1E, 0x90, 0xFF, 255},
        {"5AC8FA", 0x5A, 0xC8, 0xFA, 255},
        {"80FF0000", 255, 0, 0, 128},
        {"#abc", 0xAA, 0xBB, 0xCC, 255},
        {"  #A1B2C3 ", 0xA1, 0xB2, 0xC3, 255},
        {"12345", 0, 0, 0, 255},
        {"zzzzzz", 0, 0, 0, 255},
        {"", 0, 0, 0, 255},
        {"#12G456", 0, 0, 0x12, 255},
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Color color = Color::fromHex(c.text);
        EXPECT_EQ(color.space, ColorSpace::displayP3);
        EXPECT_DOUBLE_EQ(color.red, c.red / 255.0);
        EXPECT_DOUBLE_EQ(color.green, c.green / 255.0);
        EXPECT_DOUBLE_EQ(color.blue, c.blue / 255.0);
        EXPECT_DOUBLE_EQ(color.alpha, c.alpha / 255.0);
    }
    // The short and long forms must be equal in every field, space included, through the defaulted
    // ==.
    EXPECT_EQ(Color::fromHex("#FFF"), Color::fromHex("FFFFFF"));
}

TEST(HexColor, WritesStandardRGBDigits) {
    // Components are scaled by 255 and rounded half up: 0.5 gives 127.5, which becomes 128 = 0x80.
    // 0.1, 0.2 and 0.3 give 26, 51 and 77 = 1A, 33 and 4D. Alpha never appears in the text.
    EXPECT_EQ((Color{1, 0.5, 0, 1, ColorSpace::sRGB}.hexString()), "#FF8000");
    EXPECT_EQ((Color{0.1, 0.2, 0.3, 0.4, ColorSpace::sRGB}.hexString()), "#1A334D");
    EXPECT_EQ((Color{0, 0, 0, 1, ColorSpace::none}.hexString()), "FFFFFF");
    // White, black and greys are the same in both spaces; a saturated Display P3 red lies outside
    // the standard gamut and is written as the nearest colour there.
    EXPECT_EQ(Color::fromHex("FFFFFF").hexString(), "#FFFFFF");
    EXPECT_EQ(Color::fromHex("#808080").hexString(), "#808080");
    // Red traced: linear (1, 0, 0) becomes about (1.22, -0.04, -0.02) in standard RGB, and
    // clamping each byte to 0-255 writes #FF0000 again. Green clamps back to #00FF00 the same way.
    EXPECT_EQ(Color::fromHex("#FF0000").hexString(), "#FF0000");
    EXPECT_EQ(Color::fromHex("#00FF00").hexString(), "#00FF00");
    // Here the change of primaries shows, so reading and writing again does not return the same
    // digits.
    EXPECT_NE(Color::fromHex("#CC6633").hexString(), "#CC6633");
}

TEST(HexColor, RandomColoursAreOpaqueBytes) {
    for (int i = 0; i < 20; ++i) {
        const Color c = Color::random();
        EXPECT_EQ(c.alpha, 1);
        EXPECT_EQ(c.space, ColorSpace::sRGB);
        for (double v : {c.red, c.green, c.blue}) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
            // Each component must be a whole number of 255ths, since random() divides a byte by
            // 255.
            EXPECT_DOUBLE_EQ(v * 255, std::round(v * 255));
        }
        // Seven characters, "#" and six digits, are expected even after a round trip through
        // Display P3.
        EXPECT_EQ(Color::fromHex(c.hexString()).hexString().size(), 7u);
    }
}

TEST(Images, ReferencesKeepTheirFallBacksAndTint) {
    const ImageReference icon =
        ImageReference::file("/p/Icon.png").orElse(ImageReference::fileIcon("/p/App.xcodeproj"));
    ASSERT_EQ(icon.sources().size(), 2u);
    EXPECT_EQ(icon.sources()[0], (ImageSource{ImageSource::Kind::file, "/p/Icon.png"}));
    EXPECT_EQ(icon.sources()[1], (ImageSource{ImageSource::Kind::fileIcon, "/p/App.xcodeproj"}));
    EXPECT_FALSE(icon.tint());
    const Color red{1, 0, 0, 1, ColorSpace::sRGB};
    // Tinting sets the tint and leaves the fall-backs untouched.
    EXPECT_EQ(icon.tinted(red).tint(), red);
    EXPECT_EQ(icon.tinted(red).sources(), icon.sources());

    EXPECT_EQ(xcodeIcon().sources()[0].value, "com.apple.dt.Xcode");
    EXPECT_EQ(finderIcon().sources()[0].value, "com.apple.Finder");
    EXPECT_EQ(appStoreIcon().sources()[0].value, "com.apple.AppStore");
    EXPECT_EQ(ignoreListIcon(), ImageReference::named("ignore list"));
    // The same address on two calls shows a single static object.
    EXPECT_EQ(&xcodeIcon(), &xcodeIcon());
}

TEST(Images, TintPaintsThroughTheMasksTransparency) {
    // The opaque pixel's own colour 0x123456 is replaced by FF8000. The pixel at alpha 0x80 scales
    // every channel by 128/255. The transparent one stays zero.
    std::uint32_t pixels[] = {0xFF123456u, 0x80102030u, 0x00000000u};
    tintPremultipliedPixels(pixels, 3, Color{1, 0.5, 0, 1, ColorSpace::sRGB});
    EXPECT_EQ(pixels[0], 0xFFFF8000u);
    EXPECT_EQ(pixels[1], 0x80804000u);
    EXPECT_EQ(pixels[2], 0x00000000u);
    std::uint32_t half[] = {0xFFFFFFFFu};
    tintPremultipliedPixels(half, 1, Color{0, 0, 1, 0.5, ColorSpace::sRGB});
    // A colour alpha of 0.5 over opaque white gives coverage 0.5, so alpha and blue both round
    // 127.5 up to 0x80.
    EXPECT_EQ(half[0], 0x80000080u);
}

class XcodeLauncher : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so the recorded requests start empty, and the tests compare
    // them in order with the expected strings.
    workspace::testing::RecordingServices workspace;
    const files::Path file{"/Users/x/App/App.xcodeproj"};
};

TEST_F(XcodeLauncher, PrefersTheFirstRunningXcodeWhateverTheLetterCase) {
    // The single expected request shows that the entry without an identifier and the other editor
    // are passed over. The first Xcode entry, matched in any letter case, wins over the later
    // beta.
    workspace.running = {{std::nullopt, files::Path("/Applications/NoIdentifier.app")},
                         {"com.example.editor", files::Path("/Applications/Editor.app")},
                         {"com.apple.dt.Xcode", files::Path("/Applications/Xcode.app")},
                         {"com.apple.dt.xcode", files::Path("/Applications/Xcode-beta.app")}};
    EXPECT_TRUE(openInXcodeOrFallback(file, workspace));
    EXPECT_EQ(workspace.requests,
              (std::vector<std::string>{"open /Applications/Xcode.app /Users/x/App/App.xcodeproj"}));
}

TEST_F(XcodeLauncher, ARunningXcodeWithoutABundleEndsTheSearchForARunningOne) {
    // The first match has no bundle path. The expectation is failure with no request at all, even
    // though the next entry has one.
    workspace.running = {{"COM.APPLE.DT.XCODE", std::nullopt},
                         {"com.apple.dt.Xcode", files::Path("/Applications/Xcode.app")}};
    EXPECT_FALSE(openInRunningXcode(file, workspace));
    EXPECT_TRUE(workspace.requests.empty());
}

TEST_F(XcodeLauncher, FallsBackInTheFixedOrder) {
    struct Case {
        const char* name;
        bool known, acceptsOpen, named, acceptsDefault, result;
        std::vector<std::string> requests;
    };
    const std::string path = file.string();
    // The expected order is: look up the lower-case identifier, open with the app at the path
    // found, then open by the name Xcode, then with the default application, stopping at the first
    // that takes the file. When nothing is known, no open-at-path request appears, but the by-name
    // attempt is still recorded before the default one.
    const Case cases[] = {
        {"no Xcode runs: the one the system knows",
         true,
         true,
         false,
         true,
         true,
         {"urlForApplication com.apple.dt.xcode", "open /opt/Xcode.app " + path}},
        {"the known one refuses: by name",
         true,
         false,
         true,
         true,
         true,
         {"urlForApplication com.apple.dt.xcode", "open /opt/Xcode.app " + path,
          "openFile " + path + " with Xcode"}},
        {"none known, none by name: the default application",
         false,
         true,
         false,
         true,
         true,
         {"urlForApplication com.apple.dt.xcode", "openFile " + path + " with Xcode", "openFile " + path}},
        {"nothing takes it",
         false,
         true,
         false,
         false,
         false,
         {"urlForApplication com.apple.dt.xcode", "openFile " + path + " with Xcode", "openFile " + path}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh services object per case keeps one case's requests and settings out of the next.
        workspace::testing::RecordingServices ws;
        if (c.known)
            ws.known["com.apple.dt.xcode"] = files::Path("/opt/Xcode.app");
        ws.acceptsOpen = c.acceptsOpen;
        if (c.named)
            ws.named.insert("Xcode");
        ws.acceptsDefaultOpen = c.acceptsDefault;
        const workspace::Outcome opened = openInXcodeOrFallback(file, ws);
        // The outcome converts to true only when some attempt opened the file.
        EXPECT_EQ(static_cast<bool>(opened), c.result);
        // Why nothing took it: the last attempt's reason.
        EXPECT_EQ(opened.failure, c.result ? "" : workspace::testing::RecordingServices::kNoOpener);
        EXPECT_EQ(ws.requests, c.requests);
    }
}

TEST_F(XcodeLauncher, NoRunningXcodeOpensNothing) {
    workspace.running = {{"com.example.editor", files::Path("/Applications/Editor.app")}};
    // Only another editor runs, so nothing opens and not even a lookup is requested: this call
    // does not fall back.
    EXPECT_FALSE(openInRunningXcode(file, workspace));
    EXPECT_TRUE(workspace.requests.empty());
}

} // namespace
