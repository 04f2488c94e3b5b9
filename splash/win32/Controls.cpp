/*
 * Implements the splash window's two plain child controls. The panel fills the invalid part of
 * itself with its colour until OpenGL takes over, stretches every child over its client area on
 * each resize, and reports mouse presses. The image control loads a bitmap file, becomes a child
 * covering its parent and paints the bitmap stretched. It lets mouse hits pass to the window
 * beneath and deletes itself when its window is destroyed.
 */
#include "Controls.h"

#include "GdiHandles.h"
#include "WinText.h"
#include "platform/files.h"

namespace splash {

namespace {

const wchar_t* const PanelClassName = L"TPanel";
const wchar_t* const ImageClassName = L"TImage";

}  // namespace

TPanel::TPanel(HWND parent, const RECT& area, TColor color) : color_(color) {
    CreateHandle(PanelClassName, CS_OWNDC | CS_HREDRAW | CS_VREDRAW, 0,
                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, L"", area.left,
                 area.top, area.right - area.left, area.bottom - area.top, parent);
}

void TPanel::SetBounds(const RECT& area) {
    MoveWindow(Handle(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

LRESULT TPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(Handle(), &paint);
            if (!drawnByOpenGl_) {
                const GdiObject brush(CreateSolidBrush(ToColorRef(color_)));
                FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(brush.Get()));
            }
            EndPaint(Handle(), &paint);
            return 0;
        }
        case WM_SIZE:
            // Every child of the panel (the still pictures) fills its client area.
            for (HWND child = GetWindow(Handle(), GW_CHILD); child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                // LOWORD and HIWORD of lParam are the new client width and height.
                MoveWindow(child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            }
            if (OnResize) {
                OnResize();
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (OnMouseDown) {
                // Cast to short so that positions left of or above the panel stay negative.
                OnMouseDown(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            }
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
    }
}

void TImage::Show(HWND parent, const std::string& fileName) {
    auto* picture = static_cast<HBITMAP>(LoadImageW(nullptr, Wide(fileName).c_str(), IMAGE_BITMAP,
                                                    0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (picture == nullptr) {
        // The error code is read before any other call can overwrite it.
        const auto code = static_cast<int>(GetLastError());
        throw platform::SystemError("load the picture", platform::SystemFacts(code));
    }
    // Owned by its window from here on, freed in HandleDestroyed.
    auto* image = new TImage(parent, picture);
    // A window that was never created never reports its destruction, so the object is deleted here
    // instead.
    if (image->Handle() == nullptr) {
        const auto code = static_cast<int>(GetLastError());
        delete image;
        throw platform::SystemError("create the picture control", platform::SystemFacts(code));
    }
}

TImage::TImage(HWND parent, HBITMAP picture) : picture_(picture) {
    RECT area{};
    // The image is sized to the parent's client area at creation; later resizes reach it through
    // the panel's WM_SIZE.
    GetClientRect(parent, &area);
    // A new child lies above the earlier ones, so each call shows on top.
    CreateHandle(ImageClassName, CS_HREDRAW | CS_VREDRAW, 0,
                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, L"", 0, 0, area.right, area.bottom,
                 parent);
}

void TImage::HandleDestroyed() {
    delete this;
}

void TImage::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    RECT client{};
    GetClientRect(Handle(), &client);
    BITMAP info{};
    GetObjectW(picture_.Get(), sizeof(info), &info);
    {
        MemoryDc source;
        Selection selected(source.Get(), picture_.Get());
        // HALFTONE stretching needs the brush origin reset after the mode is set.
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, 0, 0, client.right, client.bottom, source.Get(), 0, 0, info.bmWidth,
                   info.bmHeight, SRCCOPY);
    }
    EndPaint(Handle(), &paint);
}

LRESULT TImage::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        // HTTRANSPARENT sends mouse hits to the window underneath, the parent panel, which raises
        // OnMouseDown.
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        default:
            return DefaultHandling(message, wParam, lParam);
    }
}

}  // namespace splash
