// A window bound to a C++ object: the object receives the window's messages through a virtual
// handler, and no error thrown there unwinds into the system's frames (the application guard
// stops it at the handler's edge).
#pragma once

#include <windows.h>

namespace splash {

class WindowObject {
  public:
    WindowObject() = default;
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;
    // Destroys the window when it still exists.
    virtual ~WindowObject();

    HWND Handle() const { return handle_; }

  protected:
    // Registers the class on first use (background left to WM_PAINT) and creates the window.
    void CreateHandle(const wchar_t* className, UINT classStyle, DWORD exStyle, DWORD style,
                      const wchar_t* title, int x, int y, int width, int height, HWND parent);
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The window is gone (WM_NCDESTROY); Handle() is null from here on.
    virtual void HandleDestroyed() {}
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND handle_ = nullptr;
};

COLORREF ToColorRef(unsigned long rgbColor);

}  // namespace splash
