// Test helper for the Wine service tests: what a shell cannot do with Wine's own tools (pause
// and continue through the API, the settings library's GetServiceState / ServiceAction, reading
// and answering a message box).
//   svcctl state NAME                      prints GetServiceState
//   svcctl action NAME ACTION [debug]      prints ServiceAction (1/0); "debug" logs its line
//   svcctl control NAME CONTROL            sends pause, continue, interrogate or a number (a
//                                          user-defined code); exit 1 when refused
//   svcctl status NAME                     prints "state controls-accepted wait-hint exit-code
//                                          service-specific-exit-code"
//   svcctl message FILE TEXT               prints event 0 of the message file FILE with TEXT
//                                          inserted, as an event viewer shows it
//   svcctl wait NAME STATE SECONDS         exit 0 once the state is reached, else prints it, 1
//   svcctl closebox CAPTION SECONDS        prints the text of that message box and presses OK
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "LoadFunctions.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/win32_handles.h"

namespace {

std::wstring Wide(const std::string& text) {
    const std::u16string utf16 = platform::Utf8ToUtf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string Narrow(const std::wstring& text) {
    return platform::Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

using ScmHandle = platform::win32::UniqueServiceHandle;

// Control code of a name the test passes; anything else is taken as a number.
DWORD ControlCode(const std::string& what) {
    if (what == "pause") {
        return SERVICE_CONTROL_PAUSE;
    }
    if (what == "continue") {
        return SERVICE_CONTROL_CONTINUE;
    }
    if (what == "interrogate") {
        return SERVICE_CONTROL_INTERROGATE;
    }
    return static_cast<DWORD>(std::strtoul(what.c_str(), nullptr, 10));
}

int Control(const std::string& name, const std::string& what) {
    const ScmHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const ScmHandle service(manager ? OpenServiceW(manager.get(), Wide(name).c_str(),
                                                   SERVICE_PAUSE_CONTINUE | SERVICE_INTERROGATE |
                                                       SERVICE_USER_DEFINED_CONTROL |
                                                       SERVICE_QUERY_STATUS)
                                    : nullptr);
    SERVICE_STATUS status{};
    if (!service || !ControlService(service.get(), ControlCode(what), &status)) {
        std::printf("refused %lu\n", GetLastError());
        return 1;
    }
    return 0;
}

// The whole status record as the host last reported it, beyond the state that
// GetServiceState answers.
int Status(const std::string& name) {
    const ScmHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const ScmHandle service(
        manager ? OpenServiceW(manager.get(), Wide(name).c_str(), SERVICE_QUERY_STATUS) : nullptr);
    SERVICE_STATUS status{};
    if (!service || !QueryServiceStatus(service.get(), &status)) {
        std::printf("failed %lu\n", GetLastError());
        return 1;
    }
    std::printf("%lu %lu %lu %lu %lu\n", status.dwCurrentState, status.dwControlsAccepted,
                status.dwWaitHint, status.dwWin32ExitCode, status.dwServiceSpecificExitCode);
    return 0;
}

// What an event viewer does with an event of ID 0 whose source names FILE as its message file.
int Message(const std::string& file, const std::string& text) {
    struct ModuleFreer {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer> module(
        LoadLibraryExW(Wide(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    const std::wstring insertion = Wide(text);
    const DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(insertion.c_str())};
    wchar_t buffer[1024] = {};
    if (!module ||
        FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, module.get(), 0,
                       0, buffer, 1024,
                       reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments))) == 0) {
        std::printf("failed %lu\n", GetLastError());
        return 1;
    }
    std::printf("%s", Narrow(buffer).c_str());
    return 0;
}

int Wait(const std::string& name, std::uint32_t wanted, int seconds) {
    std::uint32_t state = 0;
    for (int i = 0; i <= seconds * 10; ++i) {
        state = GetServiceState(name);
        if (state == wanted) {
            return 0;
        }
        platform::SleepMilliseconds(100);
    }
    std::printf("%u\n", state);
    return 1;
}

// The first static control of a message box holds its text.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM found) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (lstrcmpiW(className, L"Static") != 0 || GetWindowTextLengthW(child) == 0) {
        return TRUE;
    }
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
    *reinterpret_cast<std::wstring*>(found) = text;
    return FALSE;
}

int CloseBox(const std::string& caption, int seconds) {
    for (int i = 0; i <= seconds * 10; ++i) {
        if (HWND box = FindWindowW(L"#32770", Wide(caption).c_str())) {
            std::wstring text;
            EnumChildWindows(box, &CollectStaticText, reinterpret_cast<LPARAM>(&text));
            std::printf("%s\n", Narrow(text).c_str());
            std::fflush(stdout);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        platform::SleepMilliseconds(100);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 2 ? argv[1] : "";
    if (command == "state") {
        std::printf("%u\n", GetServiceState(argv[2]));
        return 0;
    }
    if (command == "action" && argc > 3) {
        DebugEnabled = argc > 4 && std::string(argv[4]) == "debug";
        std::printf("%d\n", ServiceAction(argv[2], argv[3]) ? 1 : 0);
        return 0;
    }
    if (command == "control" && argc > 3) {
        return Control(argv[2], argv[3]);
    }
    if (command == "status") {
        return Status(argv[2]);
    }
    if (command == "message" && argc > 3) {
        return Message(argv[2], argv[3]);
    }
    if (command == "wait" && argc > 4) {
        return Wait(argv[2], static_cast<std::uint32_t>(std::atoi(argv[3])), std::atoi(argv[4]));
    }
    if (command == "closebox" && argc > 3) {
        return CloseBox(argv[2], std::atoi(argv[3]));
    }
    std::fprintf(stderr, "usage: svcctl state|action|control|status|message|wait|closebox ...\n");
    return 2;
}
