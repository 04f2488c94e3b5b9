#include "TextureErrorBox.h"

#include <windows.h>

#include "Application.h"
#include "WinText.h"
#include "texts/splash_words.h"

namespace splash {

namespace {

HHOOK activationHook = nullptr;

// A message box has no "Abbrechen"-only button set; the OK button of the box gets the caption
// as it is activated. The hook watches this thread only and is removed right after.
LRESULT CALLBACK RenameOkButton(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        auto* box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDOK, Wide(Say(SplashWords::CancelButton)).c_str());
    }
    return CallNextHookEx(activationHook, code, wParam, lParam);
}

class ActivationHook {
  public:
    ActivationHook() {
        activationHook = SetWindowsHookExW(WH_CBT, &RenameOkButton, nullptr, GetCurrentThreadId());
    }
    ActivationHook(const ActivationHook&) = delete;
    ActivationHook& operator=(const ActivationHook&) = delete;
    ~ActivationHook() {
        if (activationHook != nullptr) {
            UnhookWindowsHookEx(activationHook);
            activationHook = nullptr;
        }
    }
};

}  // namespace

void ShowTextureErrorAndEnd(const std::string& message) {
    {
        ActivationHook hook;
        MessageBoxW(nullptr, Wide(message).c_str(), Wide(Say(SplashWords::ErrorCaption)).c_str(),
                    MB_OK | MB_ICONERROR);
    }
    throw ProgramExit{1};
}

}  // namespace splash
