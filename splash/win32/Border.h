// TBorder: the framed panel as a real window control. The frame's strokes and the button
// behaviour come from TBorderModel; this class only turns window messages into model calls and
// replays the strokes with GDI.
#pragma once

#include <functional>

#include "BorderPaint.h"
#include "WindowObject.h"

namespace splash {

class TBorder : public WindowObject {
  public:
    // Creates the control as a child of parent, with the panel's defaults (button face colour,
    // black font).
    TBorder(HWND parent, int x, int y, int width, int height);

    TBorderModel& Model() { return model_; }

    // The panel's colour (RGB).
    void SetColor(TColor color);
    // Stores the ring count and uses it as the client inset of the children.
    void SetBorderWidthNew(int width);
    // The area children are aligned to: the control minus the inset on every side.
    RECT ClientArea() const;

    std::function<void()> OnResize;
    std::function<void()> OnClick;
    // Lays out the children aligned to the client area; called whenever that area changes.
    std::function<void(const RECT&)> AlignChildren;

    // A dialog key that the window offers its controls before normal key handling; true when
    // the control consumed it.
    bool DialogKey(WPARAM virtualKey);

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void Paint();
    void Repaint();
    void Realign();

    TBorderModel model_;
    int borderWidth_ = 0;  // the panel's own client inset, 0 until BorderWidthNew is written
    bool trackingMouse_ = false;
};

}  // namespace splash
