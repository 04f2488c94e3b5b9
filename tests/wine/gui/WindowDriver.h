// Drives a running QuarvisServiceGUI.exe from another process, as a user would: finds the
// window and its controls by ID, sets texts, types characters, picks list entries, clicks, reads
// message boxes and answers them.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& text);
// A variable of the environment the test script sets; empty when unset.
std::wstring EnvironmentValue(const wchar_t* name);

// Polls until the condition holds; false when the time runs out.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle)
            CloseHandle(handle);
    }
};

// A message box (or any dialog) of the program.
struct Box {
    HWND window = nullptr;
    std::string caption;
    std::string text;
    std::string ButtonText(int id) const;
    // Presses the button with this ID (IDOK, IDYES, IDNO).
    void Press(int id) const;
};

class GuiProcess {
  public:
    // Starts the program in its own folder and waits for its main window.
    explicit GuiProcess(const std::wstring& program);
    ~GuiProcess();
    GuiProcess(const GuiProcess&) = delete;
    GuiProcess& operator=(const GuiProcess&) = delete;

    HWND Window() const { return window_; }
    // Why the window did not appear, when a box of the program tells.
    const std::string& Diagnosis() const { return diagnosis_; }
    HWND Item(int id) const;

    std::string Text(int id) const;
    // WM_SETTEXT, which raises the control's change notification as typing does.
    void SetText(int id, const std::string& text) const;
    // Each character as WM_CHAR, through the control's key filter.
    void Type(int id, const std::wstring& characters) const;
    // Picks a list entry as the user does: selection, then the change notification.
    void Select(int id, int position) const;
    int Position(int id) const;
    bool Checked(int id) const;
    // BM_CLICK, waiting until the program has handled it.
    void Click(int id) const;
    // BM_CLICK without waiting, for clicks that open a modal box.
    void ClickLater(int id) const;
    // A mouse press on a control that is no push button (the flat "..." button), without
    // waiting.
    void PressMouseLater(int id) const;
    bool Shield(int id) const;
    int StatusStyle() const;  // 1 plain font, 2 black regular, 3 red bold

    // The first dialog of the program with this caption that appears within the timeout.
    std::optional<Box> WaitForBox(const std::string& caption,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The first dialog of the program that shows this text in one of its controls, whatever its
    // caption (the shell's dialogs are captioned in the system's language).
    std::optional<Box> WaitForDialogShowing(
        const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    bool WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
    bool Running() const;

  private:
    std::unique_ptr<void, HandleCloser> process_;
    DWORD processId_ = 0;
    HWND window_ = nullptr;
    std::string diagnosis_;
};

// The program's window or dialog with this caption, if it shows one.
HWND FindProgramWindow(DWORD processId, const wchar_t* className, const std::wstring& caption);
