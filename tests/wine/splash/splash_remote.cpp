// Remote control for the splash window under Wine: finds its windows, reads and answers its
// message boxes, posts keys and system commands, reads file attributes. One command per call:
//   splash_remote window <class> <timeout ms>        prints "x y width height" of the window
//   splash_remote running <class> <timeout ms> <file>  the same, then the file's attributes
//   splash_remote gone <class> <timeout ms>          waits until no such window exists
//   splash_remote box <title> <timeout ms>           prints the box's button and text, presses it
//   splash_remote key <class> <virtual key>          posts WM_KEYDOWN
//   splash_remote char <class> <character code>      posts WM_CHAR
//   splash_remote syscommand <class> minimize|restore
//   splash_remote attributes <file>                  prints the attributes in hex, or "missing"
//   splash_remote count <class> <child class>        prints how many such children the window has
// Exit code 0 on success, 1 when the window or box did not appear in time, 2 on usage errors.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length, nullptr, nullptr);
    return result;
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Polls every 50 ms until find returns a window or the time is up.
template <typename Find>
HWND WaitFor(Find find, DWORD timeoutMilliseconds) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    do {
        if (HWND window = find()) {
            return window;
        }
        Sleep(50);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

struct BoxContents {
    std::vector<std::wstring> buttons;
    std::vector<std::wstring> texts;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM contents) {
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    auto* box = reinterpret_cast<BoxContents*>(contents);
    const std::wstring text = WindowText(child);
    if (text.empty()) {
        return TRUE;
    }
    if (lstrcmpiW(className, L"Button") == 0) {
        box->buttons.push_back(text);
    } else if (lstrcmpiW(className, L"Static") == 0) {
        box->texts.push_back(text);
    }
    return TRUE;
}

int Attributes(const std::wstring& path);

int Window(const std::wstring& className, DWORD timeout) {
    HWND window = WaitFor(
        [&]() -> HWND {
            HWND found = FindWindowW(className.c_str(), nullptr);
            return found != nullptr && IsWindowVisible(found) ? found : nullptr;
        },
        timeout);
    if (window == nullptr) {
        return 1;
    }
    RECT area{};
    GetWindowRect(window, &area);
    std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left,
                area.bottom - area.top);
    return 0;
}

int Gone(const std::wstring& className, DWORD timeout) {
    HWND stillThere = WaitFor(
        [&]() -> HWND {
            return FindWindowW(className.c_str(), nullptr) == nullptr ? GetDesktopWindow()
                                                                      : nullptr;
        },
        timeout);
    return stillThere != nullptr ? 0 : 1;
}

int Box(const std::wstring& title, DWORD timeout) {
    HWND box = WaitFor([&] { return FindWindowW(L"#32770", title.c_str()); }, timeout);
    if (box == nullptr) {
        return 1;
    }
    Sleep(200);  // let the box finish its set-up (button captions)
    BoxContents contents;
    EnumChildWindows(box, &CollectChild, reinterpret_cast<LPARAM>(&contents));
    for (const std::wstring& button : contents.buttons) {
        std::printf("button: %s\n", Utf8(button).c_str());
    }
    for (const std::wstring& text : contents.texts) {
        std::printf("%s\n", Utf8(text).c_str());
    }
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
}

int Post(const std::wstring& className, UINT message, WPARAM wParam) {
    HWND window = FindWindowW(className.c_str(), nullptr);
    if (window == nullptr) {
        return 1;
    }
    return PostMessageW(window, message, wParam, 0) ? 0 : 1;
}

struct ChildCount {
    std::wstring className;
    int count = 0;
};

BOOL CALLBACK CountChild(HWND child, LPARAM search) {
    auto* counted = reinterpret_cast<ChildCount*>(search);
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (counted->className == className) {
        ++counted->count;
    }
    return TRUE;
}

int Count(const std::wstring& className, const std::wstring& childClassName) {
    HWND window = FindWindowW(className.c_str(), nullptr);
    if (window == nullptr) {
        return 1;
    }
    ChildCount counted{childClassName};
    EnumChildWindows(window, &CountChild, reinterpret_cast<LPARAM>(&counted));
    std::printf("%d\n", counted.count);
    return 0;
}

int Attributes(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        std::printf("missing\n");
    } else {
        std::printf("%lx\n", attributes);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    const auto number = [&](std::size_t index) {
        return static_cast<DWORD>(std::wcstoul(args.at(index).c_str(), nullptr, 0));
    };
    try {
        const std::wstring& command = args.at(0);
        if (command == L"window") {
            return Window(args.at(1), number(2));
        }
        if (command == L"running") {
            // One process for both, so the answers come while the window is surely up. "ready"
            // tells the driver that this process is up before it starts the splash: a fresh
            // prefix can take seconds to start a Wine process.
            std::printf("ready\n");
            std::fflush(stdout);
            const int found = Window(args.at(1), number(2));
            return found != 0 ? found : Attributes(args.at(3));
        }
        if (command == L"gone") {
            return Gone(args.at(1), number(2));
        }
        if (command == L"box") {
            return Box(args.at(1), number(2));
        }
        if (command == L"key") {
            return Post(args.at(1), WM_KEYDOWN, number(2));
        }
        if (command == L"char") {
            return Post(args.at(1), WM_CHAR, number(2));
        }
        if (command == L"syscommand") {
            const WPARAM which = args.at(2) == L"minimize" ? SC_MINIMIZE : SC_RESTORE;
            return Post(args.at(1), WM_SYSCOMMAND, which);
        }
        if (command == L"count") {
            return Count(args.at(1), args.at(2));
        }
        if (command == L"attributes") {
            return Attributes(args.at(1));
        }
    } catch (const std::out_of_range&) {
    }
    std::fprintf(stderr, "usage: see the head of splash_remote.cpp\n");
    return 2;
}
