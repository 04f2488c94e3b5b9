// The splash program's application object: the hidden owner window that stands for the
// program (title, minimise and restore of the whole application), the message loop, the
// nested message pumping of the animation loop, and the program's way out with an exit code.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace splash {

// Ends the program with an exit code from anywhere below a message handler; the application
// catches it at the handler's edge (exceptions must not unwind through the system's frames)
// and ends the message loop, so that the window's destruction still runs.
struct ProgramExit {
    int code;
};

class Application {
  public:
    void Initialize(HINSTANCE instance, const std::string& title);
    HINSTANCE Instance() const { return instance_; }
    HWND Handle() const { return handle_; }
    const std::wstring& Title() const { return title_; }

    // Dispatches messages until Terminate or Halt.
    void Run();
    // Dispatches every pending message, then returns (also when the loop was ended meanwhile).
    void ProcessMessages();
    // Ends the message loop once the event in progress has returned; exit code 0.
    void Terminate();
    // Ends the message loop with this exit code.
    void Halt(int code);
    bool Terminated() const { return terminated_; }
    int ExitCode() const { return exitCode_; }

    // The toolkit's report of an error that a handler did not catch: an error box titled
    // with the application title, the text ending in a full stop.
    void ShowException(const std::exception& error) const;

    // Runs a message handler so that nothing escapes it into the system: ProgramExit ends
    // the loop, any other error is shown and the program goes on.
    template <typename Handler>
    void Guard(Handler&& handler) {
        try {
            handler();
        } catch (const ProgramExit& exit) {
            Halt(exit.code);
        } catch (const std::exception& error) {
            ShowException(error);
        }
    }

    // Sees every message before it is translated and dispatched; true consumes it. The
    // splash window takes its dialog keys and its key preview here.
    std::function<bool(MSG&)> PreTranslate;

    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void Dispatch(MSG& message);
    // A minimised application takes its windows out of sight; they come back with it.
    void HideOwnedWindows();
    void ShowHiddenWindows();

    HINSTANCE instance_ = nullptr;
    HWND handle_ = nullptr;
    std::wstring title_;
    bool terminated_ = false;
    int exitCode_ = 0;
    std::vector<HWND> hiddenWindows_;
};

extern Application application;

}  // namespace splash
