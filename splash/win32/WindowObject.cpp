/*
 * Ties a Win32 window to a WindowObject. CreateHandle registers the class once and passes this as
 * the creation parameter. Procedure stores that pointer in GWLP_USERDATA at WM_NCCREATE and
 * forwards each later message to HandleMessage. At WM_NCDESTROY, Procedure unlinks the pointer and
 * calls HandleDestroyed. Messages before the link is made, or after it is cleared, go straight to
 * DefWindowProcW.
 */
#include "WindowObject.h"

#include "Application.h"

namespace splash {

WindowObject::~WindowObject() {
    // The user data is cleared before DestroyWindow, so the messages sent during destruction reach
    // DefWindowProcW and not this object, whose derived part has already been destroyed in this
    // destructor.
    if (handle_ != nullptr && IsWindow(handle_)) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

void WindowObject::CreateHandle(const wchar_t* className, UINT classStyle, DWORD exStyle,
                                DWORD style, const wchar_t* title, int x, int y, int width,
                                int height, HWND parent) {
    const HINSTANCE instance = application.Instance();
    WNDCLASSEXW windowClass{};
    // A class that is already registered keeps its first settings, so classStyle only counts on
    // the first call for a class name.
    if (!GetClassInfoExW(instance, className, &windowClass)) {
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = classStyle;
        windowClass.lpfnWndProc = &WindowObject::Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        // hbrBackground stays null, so the class paints no background of its own.
        RegisterClassExW(&windowClass);
    }
    // Passing this as lpCreateParams is what lets Procedure find the object at WM_NCCREATE.
    CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, nullptr,
                    instance, this);
}

LRESULT WindowObject::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK WindowObject::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE comes before the other creation messages, so handle_ and the user data are set
    // before HandleMessage first runs.
    if (message == WM_NCCREATE) {
        auto* object =
            static_cast<WindowObject*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        object->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
    auto* object = reinterpret_cast<WindowObject*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (object == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Handled here without HandleMessage; from this point Handle() is null and the object gets no
    // more messages.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        object->handle_ = nullptr;
        object->HandleDestroyed();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    bool handled = false;
    // handled is set only after HandleMessage returns. When the handler throws, the message falls
    // back to DefWindowProcW.
    application.Guard([&] {
        result = object->HandleMessage(message, wParam, lParam);
        handled = true;
    });
    return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

// For example, 0x00FF8000 keeps the bytes red 0x00, green 0x80 and blue 0xFF; the mask drops the
// top byte.
COLORREF ToColorRef(unsigned long rgbColor) {
    // TColor and COLORREF share the layout 0x00BBGGRR.
    return static_cast<COLORREF>(rgbColor & 0xFFFFFF);
}

}  // namespace splash
