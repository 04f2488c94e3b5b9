// The framed panel control's painting and button behaviour, without the window toolkit: the
// frame is emitted as pen strokes (colour, width, poly-line) to a BorderCanvas, and the button
// mode is a small state model whose handlers say when to repaint.
//
// How the window uses it: the Win32 TBorder holds a TBorderModel, fills its fields from the
// properties (Color, Font.Color, BorderWidthNew, ...), wires OnMouseEnter / OnMouseLeave /
// OnClick / Repaint, and forwards WM_MOUSE* / focus / dialog keys to the model's handlers. Its
// WM_PAINT fills the background with Color, draws the caption, then calls
// PaintBorder(model.Look(width, height), gdiCanvas) where gdiCanvas maps SetPen to a GDI pen
// and MoveTo / LineTo to MoveToEx / LineTo (which leave out the end point, as PaintBorder
// expects). System colours must be resolved to RGB (GetSysColor) before they reach the model.
#pragma once

#include <cstdint>
#include <functional>

// 0x00BBGGRR, red in the low byte.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;

constexpr TColor RgbColor(int red, int green, int blue) {
    return static_cast<TColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(TColor c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(TColor c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(TColor c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// Per channel: c + amount while c < 254 - amount, else 254 (the ceiling is 254, not 255).
TColor Lighten(TColor color, std::int32_t amount);
// Per channel: c - amount while amount < c, else 0.
TColor Darken(TColor color, std::int32_t amount);

enum TBorderDirection : std::uint8_t { bdUp = 0, bdDown = 1 };

// Where the strokes go. A line runs from the current point up to, not including, its end.
class BorderCanvas {
  public:
    virtual ~BorderCanvas() = default;
    virtual void SetPen(TColor color, int width) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
};

// Everything the frame painting reads.
struct BorderLook {
    int Width = 0, Height = 0;  // outer size of the control
    TColor Color = 0;           // RGB
    std::int32_t BorderWidthNew = 4;
    std::int32_t BorderLight = 10, BorderDark = 10;
    TBorderDirection BorderDirection = bdUp;
    bool BorderFrameShow = true;
    bool BorderInnerFrameShow = false;
    TColor ColBorderFrame = clBlack, ColInnerFrame = clBlack, ColFocusFrame = clWhite;
    bool FocusFrame = false;  // IsFocused && Button && ShowFocusFrame
};

// The rings (top/left first, then bottom/right), the outer outline, the inner outline and the
// focus frame, as enabled. Rings lying wholly outside the control are skipped, so a huge
// BorderWidthNew costs no time; their colours still count towards the visible rings.
void PaintBorder(const BorderLook& look, BorderCanvas& canvas);

// The control's own state and its button-mode behaviour.
class TBorderModel {
  public:
    // Construction: the panel's Color and Font.Color at that moment.
    TBorderModel(TColor panelColor, TColor fontColor);

    // Panel properties the model changes in button mode.
    TColor Color;
    TColor FontColor;

    TColor ColFontHighlight = clBlack;
    TColor ColBorderFrame = clBlack;
    std::int32_t BorderWidthNew = 4;
    bool BorderFrameShow = true;
    bool BorderInnerFrameShow = false;
    std::int32_t BorderLight = 10;
    std::int32_t BorderDark = 10;
    TColor ColInnerFrame = clBlack;
    TColor ColHighlight;  // the panel colour at construction
    TColor ColFocusFrame = clWhite;
    bool ShowFocusFrame = false;

    TColor ColBeforePress = clBlack;
    TColor ColFontBeforeEnter;
    TColor ColBeforeEnter = clBlack;
    bool MouseInside = false;
    bool IsFocused = false;

    std::function<void()> OnMouseEnter, OnMouseLeave;
    std::function<void()> Click;    // the control's click operation (fires OnClick)
    std::function<void()> Repaint;  // synchronous repaint

    TBorderDirection BorderDirection() const { return direction_; }
    bool Button() const { return button_; }
    // Ignored while Button is on; otherwise stores and repaints.
    void SetBorderDirection(TBorderDirection direction);
    // On: direction to bdUp and repaint, then stores. Off: stores.
    void SetButton(bool on);

    void MouseEntered();
    void MouseLeft();
    void LeftButtonDown();
    void LeftButtonUp();
    enum class DialogKey { Enter, Escape, Other };
    // True when the control acted on the key (mark it handled); false: inherited handling.
    bool DialogKeyPressed(DialogKey key, bool shiftCtrlOrAlt, bool canFocus);
    // The focused control changed; newlyFocusedIsThis says whether it is this control.
    void FocusChanged(bool newlyFocusedIsThis);

    BorderLook Look(int width, int height) const;

  private:
    void DoRepaint();
    TBorderDirection direction_ = bdUp;
    bool button_ = false;
};
