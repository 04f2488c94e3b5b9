// CreateBackground: the built-in picture with the product list drawn on it by GDI, saved as the
// background file. The layout (what goes where, in which font) is decided by PlanBackground.
#include <algorithm>
#include <memory>
#include <set>

#include "Background.h"
#include "GdiHandles.h"
#include "Main.h"
#include "WinText.h"
#include "platform/files.h"

namespace splash {

namespace {

// The font a fresh drawing surface has before anything is picked.
const char* const SurfaceDefaultFont = "Tahoma";

[[noreturn]] void ThrowLastError() {
    const auto code = static_cast<int>(GetLastError());
    throw platform::SystemError("draw the background picture", platform::SystemFacts(code));
}

// A 24-bit top-down DIB section selected into its own memory device context.
class DrawingSurface {
  public:
    DrawingSurface(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (dc_ == nullptr || bitmap_ == nullptr) {
            Release();
            ThrowLastError();
        }
        original_ = SelectObject(dc_, bitmap_);
    }
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;
    ~DrawingSurface() { Release(); }

    HDC Dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The pixels as blue, green, red rows, top row first, without the DIB's row padding.
    Bitmap24 Pixels() const {
        GdiFlush();
        Bitmap24 picture;
        picture.Width = width_;
        picture.Height = height_;
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
        const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
        picture.Bgr.resize(rowBytes * static_cast<std::size_t>(height_));
        const auto* source = static_cast<const std::uint8_t*>(bits_);
        for (int row = 0; row < height_; ++row) {
            std::copy_n(source + row * stride, rowBytes, picture.Bgr.begin() + row * rowBytes);
        }
        return picture;
    }

  private:
    void Release() {
        if (original_ != nullptr) {
            SelectObject(dc_, original_);
        }
        if (bitmap_ != nullptr) {
            DeleteObject(bitmap_);
        }
        if (dc_ != nullptr) {
            DeleteDC(dc_);
        }
    }
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ original_ = nullptr;
    void* bits_ = nullptr;
};

// Copies the bitmap resource onto a new drawing surface of its size.
std::unique_ptr<DrawingSurface> LoadResourcePicture(const std::string& resourceName) {
    auto* resource =
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), Wide(resourceName).c_str(),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (resource == nullptr) {
        ThrowLastError();
    }
    const GdiObject owned(resource);
    BITMAP info{};
    GetObjectW(resource, sizeof(info), &info);
    auto surface = std::make_unique<DrawingSurface>(info.bmWidth, info.bmHeight);
    MemoryDc source;
    Selection selected(source.Get(), owned.Get());
    BitBlt(surface->Dc(), 0, 0, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
    return surface;
}

// Exactly the set asked for: clearing to FILE_ATTRIBUTE_NORMAL also drops a read-only or system
// mark, and hiding leaves the hidden attribute alone.
void SetAttributes(const std::string& fileName, BackgroundFileAttributes attributes) {
    SetFileAttributesW(Wide(fileName).c_str(), attributes == BackgroundFileAttributes::Hidden
                                                   ? FILE_ATTRIBUTE_HIDDEN
                                                   : FILE_ATTRIBUTE_NORMAL);
}

int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM names) {
    // '@' marks the vertical variant of a family, which is no family of its own.
    if (font->lfFaceName[0] != L'@') {
        reinterpret_cast<std::set<std::wstring>*>(names)->insert(font->lfFaceName);
    }
    return 1;
}

// The installed font family names, and "Default" as the toolkit lists it.
std::vector<std::string> InstalledFontFamilies() {
    std::set<std::wstring> names;
    LOGFONTW filter{};
    filter.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(ScreenDc().Get(), &filter, &CollectFamily, reinterpret_cast<LPARAM>(&names),
                        0);
    std::vector<std::string> families{"Default"};
    for (const std::wstring& name : names) {
        families.push_back(Narrow(name));
    }
    return families;
}

// A font of the chosen family at a size in points of the screen's resolution.
HFONT CreateTextFont(const FontChoice& choice) {
    const int pixelsPerInch = GetDeviceCaps(ScreenDc().Get(), LOGPIXELSY);
    const std::wstring name = Wide(choice.Name).substr(0, LF_FACESIZE - 1);
    return CreateFontW(-MulDiv(choice.SizePoints, pixelsPerInch, 72), 0, 0, 0,
                       choice.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, name.c_str());
}

// What a text takes on the picture in the font that GDI actually picks for the choice.
int DrawnTextWidth(HDC dc, const std::string& text, const FontChoice& choice) {
    const GdiObject font(CreateTextFont(choice));
    Selection selected(dc, font.Get());
    const std::wstring wide = Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

void DrawBackgroundText(HDC dc, const BackgroundText& text) {
    const GdiObject font(CreateTextFont(text.Font));
    Selection selected(dc, font.Get());
    const std::wstring wide = Wide(text.Text);
    TextOutW(dc, text.X, text.Y, wide.c_str(), static_cast<int>(wide.size()));
}

}  // namespace

void TmForm::CreateBackground(const std::string& resourceName, const std::string& fileName) {
    std::vector<std::string> products;
    {
        PlatformProductRegistry registry;
        products = CollectInstalledProducts(registry, RunLog);
    }
    const std::unique_ptr<DrawingSurface> surface = LoadResourcePicture(resourceName);
    const BackgroundPlan plan =
        PlanBackground(products, surface->Width(), surface->Height(), CloseTimer.Enabled(),
                       InstalledFontFamilies(), SurfaceDefaultFont, RunLog,
                       [&surface](const std::string& text, const FontChoice& font) {
                           return DrawnTextWidth(surface->Dc(), text, font);
                       });
    SetBkMode(surface->Dc(), TRANSPARENT);
    SetTextAlign(surface->Dc(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetTextColor(surface->Dc(), ToColorRef(BackgroundTextColor));
    for (const BackgroundText& text : plan.Texts) {
        DrawBackgroundText(surface->Dc(), text);
    }
    SaveBackgroundFile(fileName, surface->Pixels(), HideBackgroundFile, &SetAttributes);
}

}  // namespace splash
