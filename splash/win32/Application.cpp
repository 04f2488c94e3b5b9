/*
 * Runs the program's message handling around one hidden owner window, which Initialize registers
 * and creates. Run blocks in GetMessageW, while ProcessMessages drains the queue without waiting;
 * both send each message through Dispatch, so PreTranslate sees it first. Halt sets terminated_,
 * which both loops test before each message. Guard wraps every callback, so ProgramExit and
 * std::exception stop at the handler's edge. The window procedure handles minimise and restore by
 * hiding the windows it owns and showing them again.
 */
#include "Application.h"

#include "WinText.h"
#include "texts/failure_words.h"

namespace splash {

Application application;

namespace {

const wchar_t* const ApplicationClassName = L"TApplication";

struct OwnedWindowSearch {
    HWND owner;
    std::vector<HWND>* hidden;
};

// Returning TRUE keeps EnumThreadWindows going over every top-level window of the thread. Only
// visible owned windows are hidden and recorded, so a restore shows just those.
BOOL CALLBACK HideIfOwned(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<OwnedWindowSearch*>(parameter);
    if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) {
        ShowWindow(window, SW_HIDE);
        search->hidden->push_back(window);
    }
    return TRUE;
}

}  // namespace

void Application::Initialize(HINSTANCE instance, const std::string& title) {
    instance_ = instance;
    title_ = Wide(title);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Application::WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = ApplicationClassName;
    RegisterClassExW(&windowClass);
    // Never shown: it only owns the splash window, so that the splash itself gets no
    // taskbar button, and it receives the application's minimise and restore commands.
    handle_ = CreateWindowExW(0, ApplicationClassName, title_.c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                              nullptr, nullptr, instance, nullptr);
}

void Application::Dispatch(MSG& message) {
    bool consumed = false;
    if (PreTranslate) {
        Guard([&] { consumed = PreTranslate(message); });
    }
    if (consumed) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Application::Run() {
    MSG message;
    while (!terminated_) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 on failure, and either one ends the loop
        // without dispatching.
        if (result == 0 || result == -1) {
            terminated_ = true;
            break;
        }
        Dispatch(message);
    }
}

void Application::ProcessMessages() {
    MSG message;
    // PeekMessageW never waits, and WM_QUIT is caught here so that it is not dispatched and the
    // nested pump stops.
    while (!terminated_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            terminated_ = true;
            break;
        }
        Dispatch(message);
    }
}

void Application::Terminate() {
    Halt(0);
}

void Application::Halt(int code) {
    // A second Halt keeps the first exit code and posts no second quit message.
    if (terminated_) {
        return;
    }
    exitCode_ = code;
    terminated_ = true;
    // Wakes a GetMessageW that is waiting; the loops test the flag anyway.
    PostQuitMessage(code);
}

void Application::HideOwnedWindows() {
    OwnedWindowSearch search{handle_, &hiddenWindows_};
    EnumThreadWindows(GetCurrentThreadId(), &HideIfOwned, reinterpret_cast<LPARAM>(&search));
}

void Application::ShowHiddenWindows() {
    for (HWND window : hiddenWindows_) {
        if (IsWindow(window)) {
            ShowWindow(window, SW_SHOWNA);
        }
    }
    hiddenWindows_.clear();
}

void Application::ShowException(const std::exception& error) const {
    std::string text = SayFailure(error);
    // An empty text gets no full stop.
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    MessageBoxW(nullptr, Wide(text).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

LRESULT CALLBACK Application::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_SYSCOMMAND) {
        // The low four bits of a system command are used by the system, so they are masked off
        // before the comparison.
        const WPARAM command = wParam & 0xFFF0;
        if (command == SC_MINIMIZE) {
            application.HideOwnedWindows();
            if (application.OnMinimize) {
                application.Guard(application.OnMinimize);
            }
            return 0;
        }
        if (command == SC_RESTORE) {
            application.ShowHiddenWindows();
            if (application.OnRestore) {
                application.Guard(application.OnRestore);
            }
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace splash
