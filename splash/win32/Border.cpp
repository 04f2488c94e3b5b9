/*
 * Hosts the framed panel as a child window. Window messages become calls on the TBorderModel, and
 * painting fills the panel colour and then replays the model's strokes through a GDI canvas. The
 * model calls back through the Repaint and Click hooks set in the constructor. The inset stored by
 * SetBorderWidthNew drives ClientArea and the AlignChildren callback.
 */
#include "Border.h"

#include "Application.h"
#include "GdiHandles.h"

namespace splash {

namespace {

const wchar_t* const BorderClassName = L"TBorder";

// COLORREF keeps red, green and blue in separate bytes; they are rebuilt into a TColor with
// RgbColor.
TColor FromColorRef(COLORREF color) {
    return RgbColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Replays the frame's strokes; owns the pen it selected.
class GdiBorderCanvas : public BorderCanvas {
  public:
    explicit GdiBorderCanvas(HDC dc) : dc_(dc) {}
    GdiBorderCanvas(const GdiBorderCanvas&) = delete;
    GdiBorderCanvas& operator=(const GdiBorderCanvas&) = delete;
    ~GdiBorderCanvas() override { ReleasePen(); }

    // The first call gets back the DC's own pen, which is kept for the destructor. Each later call
    // deletes the pen made by the call before, so at most one created pen is alive at a time.
    void SetPen(TColor color, int width) override {
        HPEN pen = CreatePen(PS_SOLID, width, ToColorRef(color));
        HGDIOBJ previous = SelectObject(dc_, pen);
        if (original_ == nullptr) {
            original_ = previous;
        } else {
            DeleteObject(previous);
        }
    }
    void MoveTo(int x, int y) override { MoveToEx(dc_, x, y, nullptr); }
    // GDI's LineTo leaves out the end point, as the frame geometry expects.
    void LineTo(int x, int y) override { ::LineTo(dc_, x, y); }

  private:
    // Puts the DC's own pen back and deletes the last created pen; with no SetPen call, nothing is
    // done.
    void ReleasePen() {
        if (original_ != nullptr) {
            DeleteObject(SelectObject(dc_, original_));
        }
    }
    HDC dc_;
    HGDIOBJ original_ = nullptr;
};

}  // namespace

// The model starts with the button face system colour and black. Its Repaint hook paints at once,
// and its Click hook forwards to OnClick only when one is set.
TBorder::TBorder(HWND parent, int x, int y, int width, int height)
    : model_(FromColorRef(GetSysColor(COLOR_BTNFACE)), clBlack) {
    model_.Repaint = [this] { Repaint(); };
    model_.Click = [this] {
        if (OnClick) {
            OnClick();
        }
    };
    CreateHandle(BorderClassName, CS_HREDRAW | CS_VREDRAW, 0,
                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, L"", x, y, width,
                 height, parent);
}

void TBorder::SetColor(TColor color) {
    model_.Color = color;
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Realigns before invalidating, so the children move to the new inset before the frame is redrawn.
void TBorder::SetBorderWidthNew(int width) {
    model_.BorderWidthNew = width;
    borderWidth_ = width;
    Realign();
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Shrinks the client rect by the inset on each side and clamps it to empty. A 428 x 222 client
// with inset 6 gives 6,6 to 422,216, while a 10-wide client gives left 6 and right 4, and right is
// clamped to 6.
RECT TBorder::ClientArea() const {
    RECT area{};
    GetClientRect(Handle(), &area);
    InflateRect(&area, -borderWidth_, -borderWidth_);
    if (area.right < area.left) {
        area.right = area.left;
    }
    if (area.bottom < area.top) {
        area.bottom = area.top;
    }
    return area;
}

bool TBorder::DialogKey(WPARAM virtualKey) {
    TBorderModel::DialogKey key = TBorderModel::DialogKey::Other;
    if (virtualKey == VK_RETURN) {
        key = TBorderModel::DialogKey::Enter;
    } else if (virtualKey == VK_ESCAPE) {
        key = TBorderModel::DialogKey::Escape;
    }
    // GetKeyState is negative while a key is held, so any held Shift, Ctrl or Alt counts.
    const bool modifiers =
        GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    const bool canFocus = IsWindowVisible(Handle()) && IsWindowEnabled(Handle());
    return model_.DialogKeyPressed(key, modifiers, canFocus);
}

void TBorder::Realign() {
    if (AlignChildren) {
        AlignChildren(ClientArea());
    }
}

// Unlike the setters' InvalidateRect, RDW_UPDATENOW paints before returning.
void TBorder::Repaint() {
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void TBorder::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    RECT client{};
    GetClientRect(Handle(), &client);
    const GdiObject background(CreateSolidBrush(ToColorRef(model_.Color)));
    FillRect(dc, &client, static_cast<HBRUSH>(background.Get()));
    {
        // The scope ends the canvas before EndPaint, so the original pen is back in the DC when
        // painting finishes.
        GdiBorderCanvas canvas(dc);
        PaintBorder(model_.Look(client.right, client.bottom), canvas);
    }
    EndPaint(Handle(), &paint);
}

LRESULT TBorder::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills the whole control
        case WM_SIZE:
            Realign();
            if (OnResize) {
                OnResize();
            }
            return 0;
        case WM_MOUSEMOVE:
            // TrackMouseEvent asks for one WM_MOUSELEAVE, and the flag holds until it arrives; if
            // the request fails, the next move tries again and reports another entry.
            if (!trackingMouse_) {
                TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Handle(), 0};
                trackingMouse_ = TrackMouseEvent(&track) != FALSE;
                model_.MouseEntered();
            }
            return 0;
        case WM_MOUSELEAVE:
            trackingMouse_ = false;
            model_.MouseLeft();
            return 0;
        case WM_LBUTTONDOWN:
            SetCapture(Handle());
            model_.LeftButtonDown();
            return 0;
        case WM_LBUTTONUP: {
            // Capture is checked before it is released. The coordinates are cast to short because
            // a captured release outside the control can be negative, and only a release inside
            // the client is a click, raised before LeftButtonUp.
            const bool wasCaptured = GetCapture() == Handle();
            ReleaseCapture();
            RECT client{};
            GetClientRect(Handle(), &client);
            const POINT point{static_cast<short>(LOWORD(lParam)),
                              static_cast<short>(HIWORD(lParam))};
            if (wasCaptured && PtInRect(&client, point)) {
                model_.Click();
            }
            model_.LeftButtonUp();
            return 0;
        }
        case WM_SETFOCUS:
            model_.FocusChanged(true);
            return 0;
        case WM_KILLFOCUS:
            model_.FocusChanged(false);
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
    }
}

}  // namespace splash
