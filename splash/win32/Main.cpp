/*
 * Builds and runs the splash form: a topmost popup holding a framed panel, an inner panel that
 * OpenGL draws the water into, and three timers dispatched from WM_TIMER. FormCreate reads the
 * command line and extracts the background. It then either starts OpenGL with the start and drop
 * timers or falls back to the still picture. Keys, mouse presses and timers add drops, change the
 * drop rate or close. Close runs once and ends the application, and DestroyForm then releases
 * OpenGL and deletes the background file.
 */
#include "Main.h"

#include <shellapi.h>

#include <chrono>

#include "Application.h"
#include "Background.h"
#include "CommandLine.h"
#include "OpenGl.h"
#include "RunLogTime.h"
#include "Water.h"
#include "WaterGeometry.h"
#include "WaterGl.h"
#include "WinText.h"
#include "texts/splash_words.h"

namespace splash {

// Shared with the OpenGL code: PanelDC and RenderContext are set in FormCreate, and the context is
// destroyed and cleared in FormDestroy.
TmForm* mForm = nullptr;
HDC PanelDC = nullptr;
HGLRC RenderContext = nullptr;

namespace {

const wchar_t* const FormClassName = L"TmForm";

// The window definition's client size; the size constraints make the window 436 x 256 as soon
// as it is positioned.
constexpr int DefinedClientWidth = 428;
constexpr int DefinedClientHeight = 222;
constexpr int FormWidth = 436;
constexpr int FormHeight = 256;

constexpr TColor PanelColor = 16484099;  // RGB 3, 135, 251
constexpr int FrameWidth = 6;

// The ids tell the three timers apart in WM_TIMER's wParam.
enum TimerId : UINT_PTR { StartTimerId = 1, Timer1Id = 2, CloseTimerId = 3 };

}  // namespace

// argv[0], the program path, is skipped; if the split fails, the list is empty.
std::vector<std::string> ProgramParameters() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> parameters;
    for (int index = 1; arguments != nullptr && index < count; ++index) {
        parameters.push_back(Narrow(arguments[index]));
    }
    LocalFree(arguments);
    return parameters;
}

FormTimer::FormTimer(UINT_PTR id, std::uint32_t interval, std::function<void()> onTimer)
    : id_(id), interval_(interval), onTimer_(std::move(onTimer)) {}

// Settings made before Attach are only stored; Attach applies them to the window.
void FormTimer::Attach(HWND window) {
    window_ = window;
    Update();
}

void FormTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Update();
}

void FormTimer::SetInterval(std::uint32_t interval) {
    interval_ = interval;
    Update();
}

// The timer is always killed first, so a new interval restarts the count; an interval of 0 or a
// disabled timer leaves it stopped.
void FormTimer::Update() {
    if (window_ == nullptr) {
        return;
    }
    KillTimer(window_, id_);
    if (enabled_ && interval_ > 0) {
        SetTimer(window_, id_, interval_, nullptr);
    }
}

TmForm::TmForm()
    : StartTimer(StartTimerId, 200, [this] { StartTimerTimer(); }),
      Timer1(Timer1Id, 500, [this] { Timer1Timer(); }),
      CloseTimer(CloseTimerId, 10000, [this] { CloseTimerTimer(); }) {}

// Panel2 is created while the inset is still 0, so it fills Border1's whole client. Setting
// AlignChildren before SetBorderWidthNew(6) then moves it to 6,6 to 422,216 of the 428 x 222
// client.
void TmForm::CreateWindows() {
    CreateHandle(FormClassName, 0, WS_EX_TOPMOST, WS_POPUP | WS_CLIPCHILDREN,
                 Wide(SplashTitle).c_str(), 0, 0, DefinedClientWidth, DefinedClientHeight,
                 application.Handle());
    StartTimer.Attach(Handle());
    Timer1.Attach(Handle());
    CloseTimer.Attach(Handle());

    Border1 = std::make_unique<TBorder>(Handle(), 0, 0, DefinedClientWidth, DefinedClientHeight);
    Border1->SetColor(PanelColor);
    TBorderModel& frame = Border1->Model();
    frame.BorderFrameShow = false;
    frame.ColBorderFrame = clBlack;
    frame.ColInnerFrame = clBlack;
    frame.ColFontHighlight = clBlack;
    frame.ColHighlight = clSkyBlue;
    frame.ColFocusFrame = clWhite;
    frame.ShowFocusFrame = false;
    Panel2 = std::make_unique<TPanel>(Border1->Handle(), Border1->ClientArea(), PanelColor);
    Border1->AlignChildren = [this](const RECT& area) { Panel2->SetBounds(area); };
    Border1->SetBorderWidthNew(FrameWidth);

    Border1->OnResize = [this] { FormResize(); };
    Panel2->OnResize = [this] { FormResize(); };
    Panel2->OnMouseDown = [this](int x, int y) { FormMouseDown(x, y); };

    application.PreTranslate = [this](MSG& message) {
        // Only messages for the form or a window inside it are handled here; all others pass on
        // unchanged.
        if (Handle() == nullptr || (message.hwnd != Handle() && !IsChild(Handle(), message.hwnd))) {
            return false;
        }
        // Key preview: the window's key handlers see every key of its controls.
        if (message.message == WM_KEYDOWN || message.message == WM_CHAR) {
            message.hwnd = Handle();
        }
        // Only a key-down that DialogKey consumes is swallowed; characters always go on to the
        // form.
        return message.message == WM_KEYDOWN && DialogKey(message.wParam);
    };
}

SIZE TmForm::ClientSize() const {
    RECT client{};
    GetClientRect(Handle(), &client);
    return {client.right, client.bottom};
}

void TmForm::ShowForm() {
    // Centres the final 436 x 256 size; on a 1920-wide screen, left is (1920 - 436) / 2 = 742.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - FormWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - FormHeight) / 2;
    SetWindowPos(Handle(), HWND_TOPMOST, left, top, FormWidth, FormHeight, SWP_NOACTIVATE);
    // FormShow runs inside Guard, before the window becomes visible.
    application.Guard([this] { FormShow(); });
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    SetFocus(Handle());
}

void TmForm::DestroyForm() {
    FormDestroy();
    if (Handle() != nullptr) {
        DestroyWindow(Handle());
    }
}

void TmForm::ApplyStartupOptions(const SplashOptions& options) {
    HideBackgroundFile = options.HideBackgroundFile;
    LogOnExit = options.LogOnExit;
    // The close timer starts only when the command line gives an interval.
    if (options.CloseIntervalMilliseconds) {
        CloseTimer.SetInterval(*options.CloseIntervalMilliseconds);
        CloseTimer.SetEnabled(true);
    }
}

void TmForm::FormCreate() {
    // From here on, resizes reach ResizeWater.
    creating_ = false;
    RunLog.LoadPrevious(SplashLogFileName);
    RunLog.Add(Say(SplashWords::ProgramStart, NowDateTimeText()));

    SplashOptions options;
    try {
        ApplyCommandLine(ProgramParameters(), options, RunLog);
    } catch (...) {
        ApplyStartupOptions(options);  // what the earlier parameters set stays
        throw;
    }
    ApplyStartupOptions(options);
    if (options.ShowHelp) {
        MessageBoxW(nullptr, Wide(Say(SplashWords::HelpText)).c_str(), Wide(SplashTitle).c_str(),
                    MB_OK);
        throw ProgramExit{1};
    }

    RunLog.Add(Say(SplashWords::BackgroundCreating));
    CreateBackground(BackgroundResourceName, BackgroundFileName);

    RunLog.Add(Say(SplashWords::OpenGlInit));
    // A failure here or at the multitexture check returns early without enabling the start and
    // drop timers, so only the still picture shows.
    if (!LoadOpenGL()) {
        RunLog.AppendToLast(Say(SplashWords::StepFailed));
        StillPath();
        return;
    }
    RunLog.AppendToLast(Say(SplashWords::StepOk));

    PanelDC = GetDC(Panel2->Handle());
    RenderContext = CreateRenderingContext(PanelDC);
    ActivateRenderingContext(PanelDC, RenderContext);
    // Drivers may change the FPU control word while creating the context.
    MaskFloatingPointExceptions();

    RunLog.Add(Say(SplashWords::MultitextureCheck));
    if (!MultitextureSupported()) {
        RunLog.AppendToLast(Say(SplashWords::StepFailed));
        StillPath();
        return;
    }
    RunLog.AppendToLast(Say(SplashWords::StepOk));
    const SIZE client = ClientSize();
    InitWaterGL(client.cx, client.cy);
    // Seeded from the clock, so drop positions differ between runs.
    random_.seed(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    BuildDirectionTable();
    BuildRippleProfile();

    RunLog.Add(Say(SplashWords::AppActions));
    application.OnMinimize = [this] { AppMinimize(); };
    application.OnRestore = [this] { AppRestore(); };
    RunLog.Add(Say(SplashWords::TimersStarting));
    StartTimer.SetEnabled(true);
    Timer1.SetEnabled(true);
}

void TmForm::StillPath() {
    RunLog.Add(Say(SplashWords::NoAnimation));
    RunLog.Add(Say(SplashWords::FixedBackground));
    SetFixedBackground();
}

void TmForm::FormShow() {
    RunLog.Add(Say(SplashWords::Shown));
    // The owner carries the taskbar button; hidden, the splash has none.
    ShowWindow(GetWindow(Handle(), GW_OWNER), SW_HIDE);
}

void TmForm::StartTimerTimer() {
    RunLog.Add(Say(SplashWords::AnimationStarting));
    // Disabling itself makes this a one-shot 200 ms delay. The panel stops painting its colour
    // before the water starts.
    StartTimer.SetEnabled(false);
    Panel2->SetDrawnByOpenGl(true);
    StartWater();
}

void TmForm::Timer1Timer() {
    // y first, then x: the order in which the generator is asked is part of the behaviour.
    const std::int32_t y = std::uniform_int_distribution<std::int32_t>(0, WaterHeight - 1)(random_);
    const std::int32_t x = std::uniform_int_distribution<std::int32_t>(0, WaterWidth - 1)(random_);
    AddDrop(x, y);
}

void TmForm::FormMouseDown(int x, int y) {
    RECT window{};
    GetWindowRect(Handle(), &window);
    // y is flipped against the window's outer height; with the 256-pixel window, a press at y 56
    // becomes 200.
    AddDrop(x, (window.bottom - window.top) - y);
}

void TmForm::FormResize() {
    if (creating_) {
        return;  // nothing to size before the window's creation handler has begun
    }
    const SIZE client = ClientSize();
    ResizeWater(client.cx, client.cy);
}

bool TmForm::DialogKey(WPARAM virtualKey) {
    // Esc closes whether or not the framed panel consumes the key.
    if (virtualKey == VK_ESCAPE) {
        WaterRunning = false;
        Close();
    }
    // The framed panel consumes Esc whenever it can take the focus, so normally no Esc
    // character follows.
    return Border1 != nullptr && Border1->DialogKey(virtualKey);
}

void TmForm::FormKeyDown(WPARAM virtualKey) {
    if (virtualKey == VK_F1) {
        // F1 shows the still picture over the panel; it throws ProgramExit when the background
        // file is missing.
        SetFixedBackground();
    }
}

void TmForm::FormKeyPress(wchar_t key) {
    switch (key) {
        // 27 is the Esc character; it also stops the water and closes.
        case 27:
            WaterRunning = false;
            Close();
            break;
        case L' ':
            Timer1.SetEnabled(!Timer1.Enabled());
            MessageBeep(0);
            break;
        case L'+':
        case L'-':
            // The new interval comes from DropIntervalAfterKey, given the key and the current
            // interval.
            Timer1.SetInterval(static_cast<std::uint32_t>(DropIntervalAfterKey(
                static_cast<char>(key), static_cast<std::int32_t>(Timer1.Interval()))));
            break;
        default:
            break;
    }
}

// Minimising stops the animation loop; restoring starts it again.
void TmForm::AppMinimize() {
    RunLog.Add(Say(SplashWords::Minimized, NowTimeText()));
    WaterRunning = false;
}

void TmForm::AppRestore() {
    RunLog.Add(Say(SplashWords::Restored, NowTimeText()));
    StartWater();
}

void TmForm::CloseTimerTimer() {
    Close();
}

// closing_ makes the close run only once, whether it comes from Esc, WM_CLOSE or the close timer.
void TmForm::Close() {
    if (closing_) {
        return;
    }
    closing_ = true;
    FormClose();
    application.Terminate();
}

void TmForm::FormClose() {
    RunLog.Add(Say(SplashWords::ProgramEnd, NowDateTimeText()));
    WaterRunning = false;
}

// Runs at most once. The log is written first; then the rendering context is destroyed, OpenGL is
// unloaded and the extracted background file is deleted.
void TmForm::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    RunLog.Add(Say(SplashWords::Closing, NowDateTimeText()));
    if (LogOnExit) {
        // A log that cannot be written is reported, and the clean-up below still happens.
        application.Guard([this] { RunLog.Save(SplashLogFileName); });
    }
    DestroyRenderingContext(RenderContext);
    RenderContext = nullptr;
    UnloadOpenGL();
    DeleteFileW(Wide(BackgroundFileName).c_str());
}

void TmForm::SetFixedBackground() {
    if (!BackgroundFileExists(BackgroundFileName)) {
        throw ProgramExit{1};
    }
    TImage::Show(Panel2->Handle(), BackgroundFileName);
}

LRESULT TmForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            // Enabled is checked, so a tick already queued when a timer was disabled does nothing.
            for (FormTimer* timer : {&StartTimer, &Timer1, &CloseTimer}) {
                if (timer->Id() == wParam && timer->Enabled()) {
                    timer->Tick();
                }
            }
            return 0;
        case WM_KEYDOWN:
            FormKeyDown(wParam);
            return 0;
        case WM_CHAR:
            FormKeyPress(static_cast<wchar_t>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            FormMouseDown(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_SIZE: {
            RECT client{};
            GetClientRect(Handle(), &client);
            if (Border1 != nullptr) {
                // Resizing Border1 realigns Panel2 through its WM_SIZE, and both also call
                // FormResize, so one form resize can resize the water several times.
                MoveWindow(Border1->Handle(), 0, 0, client.right, client.bottom, TRUE);
            }
            FormResize();
            return 0;
        }
        case WM_SYSCOMMAND:
            // Minimising the splash only hides it; the animation goes on.
            if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                ShowWindow(Handle(), SW_HIDE);
                return 0;
            }
            return DefaultHandling(message, wParam, lParam);
        case WM_CLOSE:
            Close();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefaultHandling(message, wParam, lParam);
    }
}

}  // namespace splash
