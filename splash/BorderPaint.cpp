/*
 * Paints a panel frame as pen strokes and models the panel's button mode. PaintBorder reads only a
 * BorderLook, which TBorderModel::Look builds from the model's fields and its private direction
 * and button flags. PaintRings draws the shaded rings of one side pair, and each ring's colour is
 * one Lighten or Darken step from the previous ring's colour. The model's mouse, key and focus
 * handlers change colours and direction and call Repaint, after which the caller paints a fresh
 * Look.
 */
#include "BorderPaint.h"

#include <algorithm>
#include <cstdint>

namespace {

// Byte-sized channels: a negative or huge step would otherwise wrap around.
int ClampChannel(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 255));
}

template <typename ChannelStep>
TColor MapChannels(TColor color, ChannelStep step) {
    return RgbColor(ClampChannel(step(RedOf(color))), ClampChannel(step(GreenOf(color))),
                    ClampChannel(step(BlueOf(color))));
}

// Repeating Lighten or Darken reaches a fixed point within 256 steps for any amount.
constexpr std::int64_t StepsToFixedPoint = 256;

struct RingSteps {
    TColor (*step)(TColor, std::int32_t);
    std::int32_t amount;
};

// Rings are drawn from the innermost drawn ring outwards, and the colour is stepped once more for
// each, so ring 0 at the edge is shaded most. Example: BorderWidthNew 4 on a 100 x 50 control,
// Lighten by 10 on a red of 100: ring 4 gets 110 and ring 0 gets 150.
void PaintRings(const BorderLook& look, BorderCanvas& canvas, RingSteps steps, bool topLeft) {
    const std::int64_t n = look.BorderWidthNew;
    if (n <= 0) {
        return;
    }
    const int width = look.Width, height = look.Height;
    // Ring i only touches the control while i < max(width, height).
    const std::int64_t lastVisible = std::max<std::int64_t>(std::max(width, height) - 1, 0);
    const std::int64_t first = std::min(n, lastVisible);
    TColor color = look.Color;
    // The steps of rings beyond the control are still applied, capped at StepsToFixedPoint because
    // further steps change nothing. Example: BorderWidthNew 1000 on 100 x 50 gives first 99 and
    // min(901, 256) = 256 skipped steps.
    for (std::int64_t skipped = std::min(n - first, StepsToFixedPoint); skipped > 0; --skipped) {
        color = steps.step(color, steps.amount);
    }
    for (std::int64_t ring = first; ring >= 0; --ring) {
        const int i = static_cast<int>(ring);
        color = steps.step(color, steps.amount);
        canvas.SetPen(color, 1);
        if (topLeft) {
            canvas.MoveTo(i, height - i);
            canvas.LineTo(i, i);
            canvas.LineTo(width, i);
        } else {
            // Bottom/right rings use width - i - 1 and height - i - 1, so ring 0 sits on the last
            // column and the last row.
            canvas.MoveTo(width - i - 1, i);
            canvas.LineTo(width - i - 1, height - i - 1);
            canvas.LineTo(i, height - i - 1);
        }
    }
}

void Rectangle(BorderCanvas& canvas, int left, int top, int right, int bottom) {
    canvas.MoveTo(left, top);
    canvas.LineTo(right, top);
    canvas.LineTo(right, bottom);
    canvas.LineTo(left, bottom);
    canvas.LineTo(left, top);
}

}  // namespace

// The 64-bit arithmetic keeps 254 - amount and c + amount from overflowing; a negative amount
// darkens, and the clamp holds the result at 0.
TColor Lighten(TColor color, std::int32_t amount) {
    return MapChannels(color, [amount](std::int64_t c) -> std::int64_t {
        return c < 254 - std::int64_t{amount} ? c + amount : 254;
    });
}

TColor Darken(TColor color, std::int32_t amount) {
    return MapChannels(
        color, [amount](std::int64_t c) -> std::int64_t { return amount < c ? c - amount : 0; });
}

void PaintBorder(const BorderLook& look, BorderCanvas& canvas) {
    const bool raised = look.BorderDirection == bdUp;
    const RingSteps lighter{Lighten, look.BorderLight};
    const RingSteps darker{Darken, look.BorderDark};
    PaintRings(look, canvas, raised ? lighter : darker, true);
    PaintRings(look, canvas, raised ? darker : lighter, false);
    const int right = look.Width - 1, bottom = look.Height - 1;
    if (look.BorderFrameShow) {
        canvas.SetPen(look.ColBorderFrame, 1);
        Rectangle(canvas, 0, 0, right, bottom);
    }
    if (look.BorderInnerFrameShow) {
        // The inner outline lies just inside the rings: BorderWidthNew 4 on a 100 x 50 control
        // gives (3, 3) to (96, 46).
        const std::int64_t b = look.BorderWidthNew;
        canvas.SetPen(look.ColInnerFrame, 1);
        Rectangle(canvas, static_cast<int>(b - 1), static_cast<int>(b - 1),
                  static_cast<int>(look.Width - b), static_cast<int>(look.Height - b));
    }
    if (look.FocusFrame) {
        canvas.SetPen(look.ColFocusFrame, 3);
        Rectangle(canvas, 0, 0, right, bottom);
        canvas.SetPen(look.ColFocusFrame, 1);
    }
}

TBorderModel::TBorderModel(TColor panelColor, TColor fontColor)
    : Color(panelColor),
      FontColor(fontColor),
      ColHighlight(panelColor),
      ColFontBeforeEnter(fontColor) {}

void TBorderModel::DoRepaint() {
    if (Repaint) {
        Repaint();
    }
}

void TBorderModel::SetBorderDirection(TBorderDirection direction) {
    if (button_) {
        return;
    }
    direction_ = direction;
    DoRepaint();
}

// The direction is written before button_ is set, because SetBorderDirection ignores writes once
// button mode is on.
void TBorderModel::SetButton(bool on) {
    if (on) {
        SetBorderDirection(bdUp);
    }
    button_ = on;
}

// Saves the font and panel colours for MouseLeft or LeftButtonUp to restore, then shows the
// highlight colours.
void TBorderModel::MouseEntered() {
    MouseInside = true;
    if (OnMouseEnter) {
        OnMouseEnter();
    }
    if (button_) {
        ColFontBeforeEnter = FontColor;
        FontColor = ColFontHighlight;
        ColBeforeEnter = Color;
        Color = ColHighlight;
        DoRepaint();
    }
}

void TBorderModel::MouseLeft() {
    MouseInside = false;
    if (OnMouseLeave) {
        OnMouseLeave();
    }
    // While pressed, leaving restores nothing: the release decides.
    if (button_ && direction_ != bdDown) {
        FontColor = ColFontBeforeEnter;
        Color = ColBeforeEnter;
        DoRepaint();
    }
}

void TBorderModel::LeftButtonDown() {
    if (button_ && direction_ != bdDown) {
        ColBeforePress = Color;
        Color = Darken(Color, 20);
        direction_ = bdDown;  // directly: the property ignores writes in button mode
        DoRepaint();
    }
}

// If the mouse left while the button was pressed, MouseLeft restored nothing, so the colour from
// before the hover replaces the colour from before the press.
void TBorderModel::LeftButtonUp() {
    if (button_ && direction_ != bdUp) {
        Color = ColBeforePress;
        direction_ = bdUp;
        if (!MouseInside) {
            Color = ColBeforeEnter;
        }
        DoRepaint();
    }
}

bool TBorderModel::DialogKeyPressed(DialogKey key, bool shiftCtrlOrAlt, bool canFocus) {
    // Enter counts only while the control is focused, Escape always; a modifier key, or a control
    // that cannot take focus, leaves the key to the inherited handling.
    const bool wanted = (key == DialogKey::Enter && IsFocused) || key == DialogKey::Escape;
    if (!wanted || shiftCtrlOrAlt || !canFocus) {
        return false;
    }
    if (button_) {
        ColBeforeEnter = Color;
        Color = ColHighlight;
        SetBorderDirection(bdDown);  // through the property, so ignored: only the colour flashes
        DoRepaint();
    }
    if (Click) {
        Click();
    }
    if (button_) {
        Color = ColBeforeEnter;
        SetBorderDirection(bdUp);
        DoRepaint();
    }
    return true;
}

void TBorderModel::FocusChanged(bool newlyFocusedIsThis) {
    IsFocused = newlyFocusedIsThis;
    DoRepaint();
}

BorderLook TBorderModel::Look(int width, int height) const {
    BorderLook look;
    look.Width = width;
    look.Height = height;
    look.Color = Color;
    look.BorderWidthNew = BorderWidthNew;
    look.BorderLight = BorderLight;
    look.BorderDark = BorderDark;
    look.BorderDirection = direction_;
    look.BorderFrameShow = BorderFrameShow;
    look.BorderInnerFrameShow = BorderInnerFrameShow;
    look.ColBorderFrame = ColBorderFrame;
    look.ColInnerFrame = ColInnerFrame;
    look.ColFocusFrame = ColFocusFrame;
    look.FocusFrame = IsFocused && button_ && ShowFocusFrame;
    return look;
}
