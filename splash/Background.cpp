#include "Background.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "Cp1252.h"
#include "platform/files.h"
#include "texts/splash_words.h"

const char* const BackgroundFileName = "brevon.bmp";
const char* const BackgroundResourceName = "brevonbg";

namespace {

const char* const MakerKeyPath = "Software\\brevon";
const char* const EscHint = "[ESC]";
constexpr int LineSpacing = 15;

// The user's own products first, then the machine's.
constexpr std::array<platform::RegistryRoot, 2> ProductRoots = {
    platform::RegistryRoot::CurrentUser, platform::RegistryRoot::LocalMachine};

bool LessIgnoringAsciiCase(const std::string& left, const std::string& right) {
    return std::lexicographical_compare(
        left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
            const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
            return fold(a) < fold(b);
        });
}

// The texts are drawn from 8-bit strings, so what code page 1252 cannot hold shows as '?'.
std::string As8Bit(const std::string& text) {
    return Cp1252ToUtf8(Utf8ToCp1252(text));
}

constexpr int SmallestListPoints = 5;
// Pixels between the longest line and the picture's edge: the water panel does not show the
// picture's outermost columns.
constexpr int RightMargin = 10;
const char* const CutMark = "...";

// The list's lines (already as 8-bit text can hold them) and its font, made to end within room.
void FitList(std::vector<std::string>& lines, FontChoice& font, int room,
             const TextWidth& textWidth) {
    const auto widest = [&] {
        int width = 0;
        for (const std::string& line : lines)
            width = std::max(width, textWidth(line, font));
        return width;
    };
    while (font.SizePoints > SmallestListPoints && widest() > room)
        --font.SizePoints;
    for (std::string& line : lines) {
        if (textWidth(line, font) <= room)
            continue;
        // Cut whole characters of the 8-bit text, the mark after them.
        std::string bytes = Utf8ToCp1252(line);
        do {
            bytes.pop_back();
            line = Cp1252ToUtf8(bytes) + CutMark;
        } while (!bytes.empty() && textWidth(line, font) > room);
    }
}

}  // namespace

std::optional<std::vector<std::string>> PlatformProductRegistry::ProductKeys(
    platform::RegistryRoot root) {
    const auto key = platform::RegistryKey::Open(root, MakerKeyPath);
    if (!key) {
        return std::nullopt;
    }
    return key->SubKeyNames();
}

std::optional<std::string> PlatformProductRegistry::SplashDesc(platform::RegistryRoot root,
                                                               const std::string& productKey) {
    const auto key =
        platform::RegistryKey::Open(root, std::string(MakerKeyPath) + "\\" + productKey);
    if (!key) {
        return std::nullopt;
    }
    return key->ReadString("SplashDesc").value_or("");
}

std::vector<std::string> CollectInstalledProducts(ProductRegistry& registry, RunLogList& log) {
    log.Add(Say(SplashWords::ReadingRegistry));
    std::vector<std::string> products;
    for (const platform::RegistryRoot root : ProductRoots) {
        const auto names = registry.ProductKeys(root);
        if (!names) {
            continue;
        }
        for (const std::string& name : *names) {
            const auto description = registry.SplashDesc(root, name);
            if (!description) {
                continue;
            }
            // A stored string may carry its terminating NUL (or junk after one).
            std::string text = description->substr(0, description->find('\0'));
            if (!text.empty()) {
                products.push_back(std::move(text));
            }
        }
    }
    return products;
}

void PickFont(FontChoice& font, const std::vector<std::string>& installedFamilies,
              const std::string& wanted, int sizePoints, bool bold) {
    std::vector<std::string> families = installedFamilies;
    std::stable_sort(families.begin(), families.end(), LessIgnoringAsciiCase);
    for (const std::string& family : families) {
        font.SizePoints = sizePoints;
        font.Bold = bold;
        if (family.find(wanted) != std::string::npos) {
            font.Name = family;
        }
    }
}

BackgroundPlan PlanBackground(const std::vector<std::string>& products, int pictureWidth,
                              int pictureHeight, bool closeTimerEnabled,
                              const std::vector<std::string>& installedFamilies,
                              const std::string& defaultFontName, RunLogList& log,
                              const TextWidth& textWidth) {
    FontChoice font{defaultFontName, 0, false};
    PickFont(font, installedFamilies, "Calibri", 7, true);

    std::vector<std::string> lines;
    int x = 0, y = 0;
    if (!products.empty()) {
        lines.push_back(Say(SplashWords::ProductsHeadline));
        lines.insert(lines.end(), products.begin(), products.end());
        x = pictureWidth / 2 - 5;
        y = 25;
    } else {
        lines = {Say(SplashWords::NoProductsTitle), Say(SplashWords::NoProducts)};
        log.Add(Say(SplashWords::InstalledProduct, "0", lines[1]));
        PickFont(font, installedFamilies, "Arial", 9, false);
        x = 6;
        y = (pictureHeight / 3) * 2;
    }

    // The log names every product whole, whatever the picture has room for.
    for (std::size_t n = 1; n < lines.size(); ++n)
        log.Add(Say(SplashWords::InstalledProduct, std::to_string(n), lines[n]));
    std::vector<std::string> drawn;
    for (const std::string& line : lines)
        drawn.push_back(As8Bit(line));
    if (textWidth && !products.empty())
        FitList(drawn, font, pictureWidth - x - RightMargin, textWidth);

    BackgroundPlan plan;
    for (const std::string& line : drawn) {
        plan.Texts.push_back(BackgroundText{line, x, y, font});
        y += LineSpacing;
    }
    if (!closeTimerEnabled) {
        PickFont(font, installedFamilies, "Calibri", 7, false);
        plan.Texts.push_back(BackgroundText{EscHint, 1, 6, font});
    }
    return plan;
}

std::string EncodeBmp24(const Bitmap24& picture) {
    constexpr std::uint32_t fileHeaderSize = 14, infoHeaderSize = 40;
    constexpr std::uint32_t pixelsPerMetre = 2834;  // 72 dpi
    const auto width = static_cast<std::uint32_t>(std::max(picture.Width, 0));
    const auto height = static_cast<std::uint32_t>(std::max(picture.Height, 0));
    const std::uint64_t wideStride = ((std::uint64_t{width} * 3) + 3) & ~std::uint64_t{3};
    if (wideStride * height + fileHeaderSize + infoHeaderSize > 0xFFFFFFFFu) {
        throw std::invalid_argument("EncodeBmp24: picture too large for a BMP file");
    }
    const std::uint32_t rowBytes = width * 3;
    const auto stride = static_cast<std::uint32_t>(wideStride);
    const std::uint32_t imageSize = stride * height;
    const std::uint32_t dataOffset = fileHeaderSize + infoHeaderSize;
    if (picture.Bgr.size() < static_cast<std::size_t>(rowBytes) * height) {
        throw std::invalid_argument("EncodeBmp24: fewer pixel bytes than the picture's size");
    }

    std::string out;
    out.reserve(dataOffset + imageSize);
    const auto put16 = [&out](std::uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put32 = [&put16](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out += "BM";
    put32(dataOffset + imageSize);
    put32(0);  // reserved
    put32(dataOffset);
    put32(infoHeaderSize);
    put32(width);
    put32(height);  // positive: bottom-up rows
    put16(1);       // planes
    put16(24);      // bits per pixel
    put32(0);       // BI_RGB
    put32(imageSize);
    put32(pixelsPerMetre);
    put32(pixelsPerMetre);
    put32(0);  // colours used
    put32(0);  // important colours
    for (std::uint32_t row = height; row-- > 0;) {
        const auto* begin = picture.Bgr.data() + static_cast<std::size_t>(row) * rowBytes;
        out.append(reinterpret_cast<const char*>(begin), rowBytes);
        out.append(stride - rowBytes, '\0');
    }
    return out;
}

void SaveBackgroundFile(const std::string& fileName, const Bitmap24& picture, bool hide,
                        const SetBackgroundFileAttributes& setAttributes) {
    // A file left hidden or read-only by an earlier run must not stop the rewrite.
    if (platform::FileExists(fileName)) {
        setAttributes(fileName, BackgroundFileAttributes::Normal);
    }
    platform::WriteFileAtomic(fileName, EncodeBmp24(picture));
    if (hide && platform::FileExists(fileName)) {
        setAttributes(fileName, BackgroundFileAttributes::Hidden);
    }
}

bool BackgroundFileExists(const std::string& fileName) {
    return platform::FileExists(fileName);
}
