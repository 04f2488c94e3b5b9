// The two plain controls of the splash window: the picture panel that OpenGL draws into, and
// the image control that shows a bitmap file stretched over its parent (the still picture).
#pragma once

#include <functional>
#include <string>

#include "BorderPaint.h"
#include "GdiHandles.h"
#include "WindowObject.h"

namespace splash {

// A flat panel of one colour whose children fill its client area. Its window keeps its own
// device context (OpenGL holds on to it).
class TPanel : public WindowObject {
  public:
    TPanel(HWND parent, const RECT& area, TColor color);

    void SetBounds(const RECT& area);
    // Once OpenGL draws on the panel, painting its colour would only flash over the picture.
    void SetDrawnByOpenGl(bool drawn) { drawnByOpenGl_ = drawn; }

    std::function<void()> OnResize;
    // Any mouse button, position relative to the panel.
    std::function<void(int x, int y)> OnMouseDown;

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    TColor color_;
    bool drawnByOpenGl_ = false;
};

// Shows a bitmap file stretched over the whole client area of its parent, without keeping the
// aspect ratio. Frees itself with its window (so with the parent). Mouse presses fall through
// to the parent.
class TImage : public WindowObject {
  public:
    // Loads the file as a bitmap; throws platform::SystemError when it cannot be read.
    static void Show(HWND parent, const std::string& fileName);

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void HandleDestroyed() override;

  private:
    TImage(HWND parent, HBITMAP picture);
    ~TImage() override = default;
    void Paint();
    GdiObject picture_;
};

}  // namespace splash
