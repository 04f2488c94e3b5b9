// Splash.exe: the program's start, its message loop and its one way out with an exit code.
#include <windows.h>

#include "Application.h"
#include "CommandLine.h"
#include "FrameRateCounter.h"
#include "Main.h"
#include "Texture.h"
#include "TextureErrorBox.h"
#include "Water.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace splash;
    MaskFloatingPointExceptions();
    application.Initialize(instance, SplashTitle);
    SetTextureFailureHandler(&ShowTextureErrorAndEnd);

    TmForm form;
    mForm = &form;
    form.CreateWindows();
    try {
        form.FormCreate();
    } catch (const ProgramExit& exit) {
        application.Halt(exit.code);
    } catch (const std::exception& error) {
        // The rest of the start-up is skipped; the window still appears.
        application.ShowException(error);
    }
    if (!application.Terminated()) {
        form.ShowForm();
        application.Run();
    }
    form.DestroyForm();
    mForm = nullptr;
    FrameRateCounter::Instance().Report();
    return application.ExitCode();
}
