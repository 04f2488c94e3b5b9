// The background picture with the list of the maker's installed products: the product list from
// the registry, the layout of the texts (what to draw where, in which font), and the 24-bit BMP
// file it is saved to. The drawing itself (GDI text on the built-in picture) is the window's.
//
// How the window uses it (CreateBackground("brevonbg", "brevon.bmp")):
//     PlatformProductRegistry registry;
//     auto products = CollectInstalledProducts(registry, RunLog);        // may throw
//     Bitmap24 picture = <the resource "brevonbg" as Bitmap24>;
//     auto plan = PlanBackground(products, picture.Width, picture.Height, CloseTimer enabled,
//                                <installed font family names>, <surface's default font>,
//                                RunLog);
//     for (const auto& text : plan.Texts) <draw text.Text (UTF-8) with text.Font at
//         (text.X, text.Y), top-left corner, colour BackgroundTextColor, transparent>;
//     SaveBackgroundFile(fileName, picture, HideBackgroundFile, <attribute setter>); // may throw
//   SetFixedBackground: BackgroundFileExists(fileName) decides between exit code 1 and the
//   stretched still picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BorderPaint.h"
#include "RunLog.h"
#include "platform/registry.h"

extern const char* const BackgroundFileName;      // "brevon.bmp"
extern const char* const BackgroundResourceName;  // "brevonbg"
constexpr TColor BackgroundTextColor = clWhite;

// The registry as the product list sees it, so tests can supply their own.
class ProductRegistry {
  public:
    virtual ~ProductRegistry() = default;
    // Sub-key names of "Software\brevon" under root in enumeration order; nullopt when that
    // key cannot be opened.
    virtual std::optional<std::vector<std::string>> ProductKeys(platform::RegistryRoot root) = 0;
    // "SplashDesc" of "Software\brevon\<name>": nullopt when the key cannot be opened, "" when
    // the value is missing. Throws platform::RegistryTypeError for a non-text value.
    virtual std::optional<std::string> SplashDesc(platform::RegistryRoot root,
                                                  const std::string& productKey) = 0;
};

// Over platform::RegistryKey.
class PlatformProductRegistry : public ProductRegistry {
  public:
    std::optional<std::vector<std::string>> ProductKeys(platform::RegistryRoot root) override;
    std::optional<std::string> SplashDesc(platform::RegistryRoot root,
                                          const std::string& productKey) override;
};

// Adds "Registry wird gelesen..." to the log, then returns the non-empty "SplashDesc" texts
// (cut at a NUL) of HKEY_CURRENT_USER's products, then HKEY_LOCAL_MACHINE's, in the order
// found; a product present in both appears twice. Registry errors propagate.
std::vector<std::string> CollectInstalledProducts(ProductRegistry& registry, RunLogList& log);

struct FontChoice {
    std::string Name;
    int SizePoints = 0;
    bool Bold = false;
};

// The font the drawing surface has after the toolkit's font picking: for every installed family
// (sorted without regard to ASCII case) set size and style; when the family name contains
// wanted (case-sensitive), take that name. The last match wins (Calibri Light over Calibri);
// without a match the name stays. An empty family list changes nothing.
void PickFont(FontChoice& font, const std::vector<std::string>& installedFamilies,
              const std::string& wanted, int sizePoints, bool bold);

struct BackgroundText {
    std::string Text;  // UTF-8 (as code page 1252 can hold it)
    int X = 0, Y = 0;  // top-left corner of the text
    FontChoice Font;
};

struct BackgroundPlan {
    std::vector<BackgroundText> Texts;  // in drawing order
};

// The width in pixels that a text takes when drawn in a font (GDI's text extent).
using TextWidth = std::function<int(const std::string& text, const FontChoice& font)>;

// The layout: with products the headline and the products at x = width / 2 - 5 from y = 25,
// Calibri 7 bold; without, "brevon - Splash" and "Keine installierten Anwendungen gefunden." at
// x = 6 from y = (height / 3) * 2, Arial 9; 15 pixels per line, no limit (the picture clips);
// "[ESC]" at (1, 6) in Calibri 7 when no close time was given. Adds the "Installierte
// Anwendung [n]: " lines (and the no-products line) to the log.
// With textWidth, the product list ends inside the picture: where a line would run into its
// right edge, the list's font gets smaller, down to 5 points, and a line still too wide is cut
// with "...". (Where the font asked for is missing, the one drawn is wider.)
BackgroundPlan PlanBackground(const std::vector<std::string>& products, int pictureWidth,
                              int pictureHeight, bool closeTimerEnabled,
                              const std::vector<std::string>& installedFamilies,
                              const std::string& defaultFontName, RunLogList& log,
                              const TextWidth& textWidth = {});

// A 24-bit picture in memory: Width x Height pixels, 3 bytes each (blue, green, red), top row
// first, no row padding.
struct Bitmap24 {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Bgr;
};

// A complete BMP file: file header, 40-byte info header, 24 bits, uncompressed, bottom-up rows
// padded to 4 bytes, 2834 pixels per metre.
std::string EncodeBmp24(const Bitmap24& picture);

// The attribute sets the background file is given. Normal: no hidden, system or read-only mark
// (a file left by an earlier run may carry any of them, and a read-only one could not be
// replaced). Hidden: the hidden attribute alone.
enum class BackgroundFileAttributes { Normal, Hidden };
// Sets the attributes of an existing file; a failure is not reported (the write that follows
// reports what matters).
using SetBackgroundFileAttributes =
    std::function<void(const std::string& fileName, BackgroundFileAttributes attributes)>;

// Sets an existing file's attributes to Normal, writes the picture (replacing the file), then,
// when hide is true and the file exists, sets them to Hidden. Throws platform::SystemError when
// it cannot be written.
void SaveBackgroundFile(const std::string& fileName, const Bitmap24& picture, bool hide,
                        const SetBackgroundFileAttributes& setAttributes);
bool BackgroundFileExists(const std::string& fileName);
