/*
 * Unit tests for the splash background code. They cover reading product descriptions from a
 * registry, choosing fonts, laying out the text lines of the background plan, encoding 24-bit BMP
 * files and saving them with file attributes. FakeRegistry stands in for the registry in the pure
 * tests, so each one controls the keys and descriptions that CollectInstalledProducts sees. The
 * fixture at the end runs the real PlatformProductRegistry against .reg files named by environment
 * variables, and it restores those variables after each test.
 */
#include "Background.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BmpReader.h"
#include "TempFolder.h"
#include "Texture.h"
#include "platform/files.h"

namespace {

using platform::RegistryRoot;

// Products by root, in enumeration order; a nullopt description is a key that cannot be opened.
class FakeRegistry : public ProductRegistry {
  public:
    // Each root maps to its products in enumeration order, as key name and description; a root
    // missing from the map acts as if its maker key were absent.
    std::map<RegistryRoot, std::vector<std::pair<std::string, std::optional<std::string>>>> roots;
    // A key whose SplashDesc lookup throws RegistryTypeError, used to check that type errors are
    // not swallowed.
    std::string typeErrorKey;

    // Returns nullopt when the root has no entry, so tests can tell an absent maker key apart from
    // one with no products.
    std::optional<std::vector<std::string>> ProductKeys(RegistryRoot root) override {
        const auto found = roots.find(root);
        if (found == roots.end()) {
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (const auto& product : found->second) {
            names.push_back(product.first);
        }
        return names;
    }
    // SplashDesc is only asked for keys that ProductKeys listed, so roots.at finds the root; an
    // unknown key yields nullopt.
    std::optional<std::string> SplashDesc(RegistryRoot root, const std::string& key) override {
        if (key == typeErrorKey) {
            throw platform::RegistryTypeError("SplashDesc");
        }
        for (const auto& product : roots.at(root)) {
            if (product.first == key) {
                return product.second;
            }
        }
        return std::nullopt;
    }
};

// Installed families, including two spellings of the same name that differ only in case, so font
// matching is tested against such variants.
const std::vector<std::string> Fonts = {"Default", "Calibri Light", "arial",
                                        "Arial",   "Calibri",       "Tahoma"};

TEST(CollectInstalledProductsTest, UserProductsComeFirstAndEmptyOnesAreSkipped) {
    FakeRegistry registry;
    // Empty and unopenable descriptions are dropped, and a description with an embedded NUL is cut
    // at it, leaving "Cut".
    registry.roots[RegistryRoot::CurrentUser] = {{"Quarvis", "Quarvis Service"},
                                                 {"Empty", ""},
                                                 {"Gone", std::nullopt},
                                                 {"Nul", std::string("Cut\0junk", 8)}};
    // The same product under both roots is listed twice, so no de-duplication happens; user
    // entries come before machine entries.
    registry.roots[RegistryRoot::LocalMachine] = {{"Quarvis", "Quarvis Service"},
                                                  {"Tool", "brevon Tool 2.0"}};
    RunLogList log;
    EXPECT_EQ(
        CollectInstalledProducts(registry, log),
        (std::vector<std::string>{"Quarvis Service", "Cut", "Quarvis Service", "brevon Tool 2.0"}));
    // Only the single reading message is logged, not one line per product.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Registry wird gelesen..."});
}

TEST(CollectInstalledProductsTest, NoMakerKeyGivesNoProductsAndTypeErrorsPropagate) {
    FakeRegistry registry;
    RunLogList log;
    // With no roots at all, both ProductKeys calls return nullopt and the result is empty.
    EXPECT_TRUE(CollectInstalledProducts(registry, log).empty());

    registry.roots[RegistryRoot::LocalMachine] = {{"Bad", "x"}};
    registry.typeErrorKey = "Bad";
    EXPECT_THROW(CollectInstalledProducts(registry, log), platform::RegistryTypeError);
    // The reading message is logged before the lookup throws, so it is still the last log line.
    EXPECT_EQ(log.Lines().back(), "Registry wird gelesen...");
}

// Every case starts from the font "start" at 1 pt, not bold, so the expectations show which fields
// PickFont changed.
TEST(PickFontTest, LastMatchInCaseInsensitiveOrderWins) {
    const struct {
        std::vector<std::string> families;
        const char* wanted;
        const char* name;
    } cases[] = {
        {Fonts, "Calibri", "Calibri Light"},
        {{"Calibri Light", "Calibri"},
         "Calibri",
         "Calibri Light"},  // order of the input is irrelevant
        {Fonts, "Arial", "Arial"},
        {{"Default", "Tahoma"}, "Calibri", "start"},   // no match: the name stays
        {{"Default", "calibri"}, "Calibri", "start"},  // case-sensitive match
    };
    // With a non-empty family list, size and bold are always set to 7 pt and bold, even when no
    // family matches and the name stays "start".
    for (const auto& c : cases) {
        FontChoice font{"start", 1, false};
        PickFont(font, c.families, c.wanted, 7, true);
        EXPECT_EQ(font.Name, c.name) << c.wanted;
        EXPECT_EQ(font.SizePoints, 7);
        EXPECT_TRUE(font.Bold);
    }
    // With an empty family list PickFont leaves the font alone: the size stays 1 instead of
    // becoming 7.
    FontChoice untouched{"start", 1, false};
    PickFont(untouched, {}, "Calibri", 7, true);
    EXPECT_EQ(untouched.SizePoints, 1);
}

// A 256 by 128 picture with a close time and two products gives a header plus two product lines.
TEST(PlanBackgroundTest, ProductsAreListedInTheRightHalf) {
    RunLogList log;
    const BackgroundPlan plan =
        PlanBackground({"Quarvis Service", "Tool"}, 256, 128, true, Fonts, "System", log);
    // The header starts at Y 25 and each further line is 15 lower (25, 40, 55), all at the same X.
    ASSERT_EQ(plan.Texts.size(), 3u);
    const struct {
        const char* text;
        int y;
    } expected[] = {{"Installierte Anwendungen:", 25}, {"Quarvis Service", 40}, {"Tool", 55}};
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(plan.Texts[n].Text, expected[n].text);
        EXPECT_EQ(plan.Texts[n].X, 123);
        EXPECT_EQ(plan.Texts[n].Y, expected[n].y);
        EXPECT_EQ(plan.Texts[n].Font.Name, "Calibri Light");
        EXPECT_EQ(plan.Texts[n].Font.SizePoints, 7);
        EXPECT_TRUE(plan.Texts[n].Font.Bold);
    }
    // Log indices start at 1 for the first product, and the header is not logged.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Installierte Anwendung [1]: Quarvis Service",
                                                     "Installierte Anwendung [2]: Tool"}));
}

// With no products, the title sits at (6, 84) and the no-products text 15 lower at 99, in 9 pt
// Arial that is not bold.
TEST(PlanBackgroundTest, WithoutProductsShowsTheNoProductsTextAndLogsItTwice) {
    RunLogList log;
    const BackgroundPlan plan = PlanBackground({}, 256, 128, true, Fonts, "System", log);
    ASSERT_EQ(plan.Texts.size(), 2u);
    EXPECT_EQ(plan.Texts[0].Text, "brevon - Splash");
    EXPECT_EQ(plan.Texts[0].X, 6);
    EXPECT_EQ(plan.Texts[0].Y, 84);
    EXPECT_EQ(plan.Texts[1].Text, "Keine installierten Anwendungen gefunden.");
    EXPECT_EQ(plan.Texts[1].Y, 99);
    EXPECT_EQ(plan.Texts[1].Font.Name, "Arial");
    EXPECT_EQ(plan.Texts[1].Font.SizePoints, 9);
    EXPECT_FALSE(plan.Texts[1].Font.Bold);
    // The no-products text is logged at index 0 and again at index 1.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "Installierte Anwendung [0]: Keine installierten Anwendungen gefunden.",
                  "Installierte Anwendung [1]: Keine installierten Anwendungen gefunden."}));
}

// Passing false for the close time adds the ESC hint as the last text.
TEST(PlanBackgroundTest, EscHintOnlyWithoutCloseTimeAndLinesAreNotLimited) {
    RunLogList log;
    const std::vector<std::string> eight(8, "Produkt");
    const BackgroundPlan plan = PlanBackground(eight, 256, 128, false, Fonts, "System", log);
    // Eight products plus the header give 9 lines, and the ESC hint makes 10.
    ASSERT_EQ(plan.Texts.size(), 10u);
    EXPECT_EQ(plan.Texts[8].Y, 25 + 8 * 15);  // below the picture: the picture clips it
    // Only the eight product lines are logged.
    EXPECT_EQ(log.Lines().size(), 8u);
    const BackgroundText& esc = plan.Texts.back();
    EXPECT_EQ(esc.Text, "[ESC]");
    EXPECT_EQ(esc.X, 1);
    EXPECT_EQ(esc.Y, 6);
    EXPECT_EQ(esc.Font.SizePoints, 7);
    EXPECT_FALSE(esc.Font.Bold);

    // With a close time there is no hint, so the same input gives 9 texts.
    const BackgroundPlan timed = PlanBackground(eight, 256, 128, true, Fonts, "System", log);
    EXPECT_EQ(timed.Texts.size(), 9u);
}

TEST(PlanBackgroundTest, TextsOutsideCodePage1252ShowAsQuestionMarks) {
    RunLogList log;
    // With an empty family list the fallback name "System" is used as the font.
    const BackgroundPlan plan = PlanBackground({"Büro 日本"}, 256, 128, true, {}, "System", log);
    // Each of the two characters outside code page 1252 becomes one question mark; the umlaut is
    // kept.
    EXPECT_EQ(plan.Texts[1].Text, "Büro ??");
    EXPECT_EQ(plan.Texts[1].Font.Name, "System");
    // The log line holds the umlaut as the single code page 1252 byte 0xFC, while the plan text
    // stays in UTF-8.
    EXPECT_EQ(log.Lines()[0], "Installierte Anwendung [1]: B\xFCro ??");
}

// Builds a picture whose first row in Bgr is its top row, 3 bytes per pixel in blue, green, red
// order; the uint8 casts wrap values above 255, so a 256-wide row still fits.
Bitmap24 Gradient(int width, int height) {
    Bitmap24 picture{width, height, {}};
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            picture.Bgr.push_back(static_cast<std::uint8_t>(row * 2));
            picture.Bgr.push_back(static_cast<std::uint8_t>(x));
            picture.Bgr.push_back(static_cast<std::uint8_t>(x + row));
        }
    }
    return picture;
}

TEST(EncodeBmp24Test, FileReadsBackAsTheSamePicture) {
    // The 3 by 2 and 1 by 1 sizes need row padding: 3 pixels give 9 bytes, padded to a stride of
    // 12, so the file is 54 + 12 * 2 = 78 bytes.
    for (const auto& [width, height] : {std::pair{256, 128}, std::pair{3, 2}, std::pair{1, 1}}) {
        const Bitmap24 picture = Gradient(width, height);
        const std::string file = EncodeBmp24(picture);
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(file.size(), 54 + stride * static_cast<std::size_t>(height));
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(static_cast<unsigned char>(file[28]), 24);           // bits per pixel
        EXPECT_EQ(static_cast<unsigned char>(file[38]), 2834 & 0xFF);  // pixels per metre
        // DecodeBmp returns 4 bytes per pixel with the bottom row first, in red, green, blue
        // order, so the top-left pixel's red byte equals Bgr[2].
        const RgbaPicture decoded = DecodeBmp(file);
        ASSERT_EQ(decoded.Width, width);
        ASSERT_EQ(decoded.Height, height);
        // top row of the picture is the last row of the bottom-first buffer
        const std::size_t top = static_cast<std::size_t>(height - 1) * width * 4;
        EXPECT_EQ(decoded.Pixels[top + 0], picture.Bgr[2]);
        EXPECT_EQ(decoded.Pixels[top + 1], picture.Bgr[1]);
        EXPECT_EQ(decoded.Pixels[top + 2], picture.Bgr[0]);
    }
    // A 4 by 4 picture needs 48 Bgr bytes; 10 bytes are rejected with invalid_argument.
    EXPECT_THROW(EncodeBmp24(Bitmap24{4, 4, std::vector<std::uint8_t>(10)}), std::invalid_argument);
}

TEST(SaveBackgroundFileTest, WritesAndOverwritesTheFile) {
    // The random seed in the folder name keeps the path apart from that of the other save test.
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("background-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / BackgroundFileName).string();
    const auto ignore = [](const std::string&, BackgroundFileAttributes) {};
    EXPECT_FALSE(BackgroundFileExists(file));
    // A small file is written first and then replaced by a larger one, and the bytes must match
    // the second encoding exactly.
    SaveBackgroundFile(file, Gradient(3, 2), true, ignore);
    SaveBackgroundFile(file, Gradient(256, 128), true, ignore);
    EXPECT_TRUE(BackgroundFileExists(file));
    const std::string bytes = platform::ReadFileBytes(file);
    EXPECT_EQ(bytes, EncodeBmp24(Gradient(256, 128)));
    std::filesystem::remove_all(folder);
    // After the folder is removed, saving into a directory that does not exist must throw.
    EXPECT_THROW(
        SaveBackgroundFile((folder / "missing" / "x.bmp").string(), Gradient(1, 1), false, ignore),
        std::exception);
}

// An old file is cleared of every mark before it is replaced (a read-only one could not be), and
// the new file is hidden only after it was written.
TEST(SaveBackgroundFileTest, ClearsAnOldFileBeforeTheWriteAndHidesTheNewOneAfterIt) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("background-attributes-" +
                         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    const std::string file = (folder / BackgroundFileName).string();
    const std::string written = EncodeBmp24(Gradient(2, 2));
    const struct {
        const char* name;
        bool fileExists;
        bool hide;
        // Each recorded call holds the attribute set and whether the file already held the new
        // picture at that moment.
        std::vector<std::string> calls;  // attribute set, and whether the new picture was there
    } cases[] = {
        {"new file, hidden", false, true, {"hidden after write"}},
        {"new file, visible", false, false, {}},
        {"old file, hidden", true, true, {"normal before write", "hidden after write"}},
        {"old file, visible", true, false, {"normal before write"}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so a file left by the previous case cannot turn a
        // new-file case into an old-file one.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (c.fileExists) {
            std::ofstream(file, std::ios::binary) << "old";
        }
        std::vector<std::string> calls;
        SaveBackgroundFile(
            file, Gradient(2, 2), c.hide,
            [&](const std::string& name, BackgroundFileAttributes attributes) {
                EXPECT_EQ(name, file) << c.name;
                const std::string bytes = platform::ReadFileBytes(name);
                calls.push_back(std::string(attributes == BackgroundFileAttributes::Hidden
                                                ? "hidden"
                                                : "normal") +
                                (bytes == written ? " after write" : " before write"));
            });
        EXPECT_EQ(calls, c.calls) << c.name;
    }
    std::filesystem::remove_all(folder);
}

// The real registry store: on POSIX the .reg files named by QUARVIS_HKCU / QUARVIS_HKLM.
class PlatformProductRegistryTest : public ::testing::Test {
  protected:
    // The variable names tell the platform layer where to find the .reg files for the two roots.
    void SetUp() override {
        platform::SetRegistryRootFiles({"QUARVIS_HKLM", "", "QUARVIS_HKCU", ""});
        // The current values are saved before any test calls Hive, so TearDown can put back the
        // user's environment.
        Remember("QUARVIS_HKCU");
        Remember("QUARVIS_HKLM");
    }
    void TearDown() override {
        // A variable that was unset before the test is unset again rather than left pointing at a
        // deleted file.
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void Remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    // Writes a .reg file with the editor header and points the variable at it; calling it again
    // for the same variable overwrites the file.
    void Hive(const char* variable, const std::string& content) {
        const auto path = folder_ / (std::string(variable) + ".reg");
        std::ofstream(path) << "Windows Registry Editor Version 5.00\n\n" << content;
        setenv(variable, path.c_str(), 1);
    }

    TempFolder temp_;
    // Initialized after temp_ because members are built in declaration order; moving it above
    // temp_ would read a folder not yet created.
    const std::filesystem::path folder_ = temp_.Path();
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(PlatformProductRegistryTest, ReadsBothHivesFromTheStore) {
    Hive("QUARVIS_HKCU",
         "[HKEY_CURRENT_USER\\Software\\brevon\\Quarvis]\n\"SplashDesc\"=\"Quarvis Service\"\n");
    Hive("QUARVIS_HKLM",
         "[HKEY_LOCAL_MACHINE\\Software\\brevon\\Quarvis]\n\"SplashDesc\"=\"Quarvis Service\"\n\n"
         "[HKEY_LOCAL_MACHINE\\Software\\brevon\\NoDesc]\n\"Other\"=\"x\"\n\n"
         "[HKEY_LOCAL_MACHINE\\Software\\brevon\\Number]\n\"SplashDesc\"=dword:00000001\n");
    PlatformProductRegistry registry;
    RunLogList log;
    EXPECT_THROW(CollectInstalledProducts(registry, log), platform::RegistryTypeError);

    // Without the dword key, the key that has no SplashDesc is skipped and both roots give the
    // same description once each.
    Hive("QUARVIS_HKLM",
         "[HKEY_LOCAL_MACHINE\\Software\\brevon\\Quarvis]\n\"SplashDesc\"=\"Quarvis Service\"\n\n"
         "[HKEY_LOCAL_MACHINE\\Software\\brevon\\NoDesc]\n\"Other\"=\"x\"\n");
    EXPECT_EQ(CollectInstalledProducts(registry, log),
              (std::vector<std::string>{"Quarvis Service", "Quarvis Service"}));

    Hive("QUARVIS_HKCU", "");
    Hive("QUARVIS_HKLM", "");
    // Hive files holding only the header give an empty list rather than an error.
    EXPECT_TRUE(CollectInstalledProducts(registry, log).empty());
}

}  // namespace
