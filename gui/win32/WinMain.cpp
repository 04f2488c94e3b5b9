// QuarvisServiceGUI: the settings window of the Quarvis service. One window; closing it ends
// the program.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include "MainWindow.h"

namespace {

// The folder chooser's new dialog style needs OLE on the window's thread.
class OleSession {
  public:
    OleSession() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleSession() {
        if (initialized_)
            OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

  private:
    bool initialized_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    OleSession ole;
    MainWindow window(instance);
    if (!window.Open())
        return 0;
    return window.Run();
}
