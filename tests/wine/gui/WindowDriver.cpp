/*
 * Converts between UTF-8 and UTF-16, reads the environment and polls conditions, then searches the
 * visible top-level windows of one process by class, caption and, if asked, the exact text of one
 * of their controls. GuiProcess starts the program, owns its process handle and keeps the main
 * window found at start. Every control method looks up its control by ID under that window and
 * works only through window messages and window properties: it sends when the result is needed and
 * posts when the program may open a modal box. Boxes are found on demand by the same search and
 * answered through Box. The destructor closes leftover boxes and then the window, and ends the
 * process by force only as a last step.
 */
#include "WindowDriver.h"

#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "ControlIds.h"

// Works in two passes. The first call, with no output buffer, returns the number of UTF-16 units
// needed. The second fills a string of exactly that size, with no terminating null of its own. An
// empty input gives an empty string.
std::wstring Wide(const std::string& utf8) {
    int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
    return text;
}

// Uses the same two-pass scheme in the other direction, sized in bytes of UTF-8.
std::string Narrow(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

std::wstring EnvironmentValue(const wchar_t* name) {
    wchar_t value[32768];
    DWORD length = GetEnvironmentVariableW(name, value, 32768);
    // GetEnvironmentVariableW returns 0 when the variable is unset and the needed size when the
    // buffer is too small. Both give an empty result here, so only a value that fits is returned.
    return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

// The condition is checked before the deadline, so one that already holds returns true at once,
// even with no time given. It is polled every 100 ms and checked once more after the sleep that
// passes the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(100);
    }
    return true;
}

namespace {

// Cross-process text of any window: WM_GETTEXT, which the system carries over.
std::wstring WindowTextOf(HWND window) {
    // Each send waits at most 10 s and gives up at once on a hung window. A failed length query
    // leaves 0, which yields an empty text.
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length);
    // The extra element holds the terminating null that WM_GETTEXT writes. copied counts the
    // characters without it.
    std::vector<wchar_t> text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 10000, &copied);
    return std::wstring(text.data(), copied);
}

// MatchWindow compares against this exact value to skip the caption test, so any caption matches.
const std::wstring AnyCaption = L"\x01any";

// Returning FALSE stops EnumChildWindows at the first control whose text matches exactly. The
// pair's flag tells the caller a match was found.
BOOL CALLBACK MatchChildText(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<std::pair<std::wstring, bool>*>(data);
    if (WindowTextOf(child) != search->first)
        return TRUE;
    search->second = true;
    return FALSE;
}

// Holds the input and the result of one enumeration. found must start null and is set only on a
// match. A null className matches any class.
struct WindowSearch {
    DWORD processId;
    const wchar_t* className;
    std::wstring caption;
    HWND found;
    std::wstring childText = {};  // when set, one of the window's controls must show it
};

// The cheap tests come first: owner process, visibility, then class. The caption and the child
// texts need messages to the other process. The first window that passes every test ends the
// enumeration.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    if (search->className && lstrcmpW(className, search->className) != 0)
        return TRUE;
    if (search->caption != AnyCaption && WindowTextOf(window) != search->caption)
        return TRUE;
    if (!search->childText.empty()) {
        std::pair<std::wstring, bool> child{search->childText, false};
        EnumChildWindows(window, MatchChildText, reinterpret_cast<LPARAM>(&child));
        if (!child.second)
            return TRUE;
    }
    search->found = window;
    return FALSE;
}

}  // namespace

// Searches top-level windows only. The result is null when the process shows no matching window.
HWND FindProgramWindow(DWORD processId, const wchar_t* className, const std::wstring& caption) {
    WindowSearch search{processId, className, caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Empty when the box has no control with this ID.
std::string Box::ButtonText(int id) const {
    HWND button = GetDlgItem(window, id);
    return button ? Narrow(WindowTextOf(button)) : std::string();
}

// Posted, so it returns before the box has handled the click. Callers wait for the box to close
// before looking at its effects.
void Box::Press(int id) const {
    PostMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0);
}

GuiProcess::GuiProcess(const std::wstring& program) {
    // The program's folder, cut at the last backslash, becomes the working directory.
    std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    // The quoted path keeps a folder with spaces as one argument. CreateProcessW needs a writable
    // command line, hence data().
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info))
        throw std::runtime_error("cannot start " + Narrow(program));
    // Only the process handle is kept; process_ owns it and HandleCloser closes it.
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    processId_ = info.dwProcessId;
    // Generous: where 32-bit code runs through qemu, a program's first start in a fresh prefix
    // takes well over the usual 15 s on a busy machine.
    WaitUntil(
        [&] {
            // Each round searches again. The wait also ends when the process has ended, so a
            // program that fails at start does not cost the full minute.
            window_ = FindProgramWindow(processId_, gui_ids::WindowClass, gui_ids::WindowCaption);
            return window_ != nullptr || !Running();
        },
        std::chrono::seconds(60));
    // The constructor does not throw when no window appeared. Instead it records what a box of the
    // program says, and callers check Window().
    if (!window_) {
        HWND box = FindProgramWindow(processId_, L"#32770", AnyCaption);
        HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
        if (text)
            diagnosis_ = "a box is open instead: " + Narrow(WindowTextOf(text));
    }
}

GuiProcess::~GuiProcess() {
    // A process that has already ended needs no closing.
    if (!Running())
        return;
    // Close the boxes a failed test may have left open, then the window; force only at last.
    for (int round = 0; round < 5; ++round) {
        // Closes up to five boxes, one per round, giving each 300 ms to go.
        HWND box = FindProgramWindow(processId_, L"#32770", AnyCaption);
        if (!box)
            break;
        PostMessageW(box, WM_CLOSE, 0, 0);
        Sleep(300);
    }
    if (window_)
        PostMessageW(window_, WM_CLOSE, 0, 0);
    // If the process has not ended after 10 s, it is ended with code 1. process_ closes the handle
    // afterwards.
    if (!WaitForExit(std::chrono::seconds(10)))
        TerminateProcess(process_.get(), 1);
}

HWND GuiProcess::Item(int id) const {
    // Null when window_ is null or has no control with this ID.
    return GetDlgItem(window_, id);
}

std::string GuiProcess::Text(int id) const {
    return Narrow(WindowTextOf(Item(id)));
}

void GuiProcess::SetText(int id, const std::string& text) const {
    std::wstring wide = Wide(text);
    // The system carries the text across processes for WM_SETTEXT. The call returns after the
    // program has handled it.
    SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void GuiProcess::Type(int id, const std::wstring& characters) const {
    // An lParam of 1 is a repeat count of one. Each character is sent and handled before the next,
    // so the filter sees them in order.
    for (wchar_t character : characters)
        SendMessageW(Item(id), WM_CHAR, character, 1);
}

void GuiProcess::Select(int id, int position) const {
    HWND list = Item(id);
    // CB_SETCURSEL does not notify the parent by itself. The WM_COMMAND with CBN_SELCHANGE, the
    // list's ID and its handle is what the program gets from a user's choice.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

int GuiProcess::Position(int id) const {
    // Gives CB_ERR (-1) when no entry is selected.
    return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0));
}

bool GuiProcess::Checked(int id) const {
    return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void GuiProcess::Click(int id) const {
    DWORD_PTR result = 0;
    // Waits up to 60 s for the program to handle the click. A click that opens a modal box would
    // hold the call until the box closes.
    SendMessageTimeoutW(Item(id), BM_CLICK, 0, 0, SMTO_NORMAL, 60000, &result);
}

void GuiProcess::ClickLater(int id) const {
    PostMessageW(Item(id), BM_CLICK, 0, 0);
}

void GuiProcess::PressMouseLater(int id) const {
    HWND control = Item(id);
    // Both messages go to client point (2, 2), inside the control. They are posted, so a modal
    // dialog opened by the press does not block the caller.
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

bool GuiProcess::Shield(int id) const {
    // Only the presence of the window property counts, not its value.
    return GetPropW(Item(id), gui_ids::ShieldProperty) != nullptr;
}

int GuiProcess::StatusStyle() const {
    // The property's handle value is the style number itself. It is 0 when the label has no such
    // property.
    return static_cast<int>(reinterpret_cast<INT_PTR>(
        GetPropW(Item(gui_ids::ServiceStatusLbl), gui_ids::StatusStyleProperty)));
}

std::optional<Box> GuiProcess::WaitForBox(const std::string& caption,
                                          std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    // found is assigned inside the condition so the handle from the successful search remains
    // after the wait. Only dialogs of the standard class #32770 with exactly this caption are
    // found.
    if (!WaitUntil(
            [&] { return (found = FindProgramWindow(processId_, L"#32770", Wide(caption))); },
            timeout))
        return std::nullopt;
    // The text of a message box is its static with ID 0xFFFF.
    HWND text = GetDlgItem(found, 0xFFFF);
    return Box{found, caption, text ? Narrow(WindowTextOf(text)) : std::string()};
}

std::optional<Box> GuiProcess::WaitForDialogShowing(const std::string& text,
                                                    std::chrono::milliseconds timeout) {
    // The caption may be anything, but one of the dialog's controls, at any depth, must show this
    // text exactly.
    WindowSearch search{processId_, L"#32770", AnyCaption, nullptr, Wide(text)};
    if (!WaitUntil(
            [&] {
                // Cleared each round so that only a match in the current enumeration ends the
                // wait.
                search.found = nullptr;
                EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
                return search.found != nullptr;
            },
            timeout))
        return std::nullopt;
    // The Box's caption is the dialog's own, while its text is the text searched for, not the
    // dialog's full message.
    return Box{search.found, Narrow(WindowTextOf(search.found)), text};
}

bool GuiProcess::WaitForExit(std::chrono::milliseconds timeout) const {
    // True only when the process ended within the timeout.
    return WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) ==
           WAIT_OBJECT_0;
}

bool GuiProcess::Running() const {
    // A zero wait that times out means the process is still running.
    return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}
