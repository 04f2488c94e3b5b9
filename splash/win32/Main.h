// TmForm: the splash window. Start-up with command line and run log, the background picture,
// the choice between the water animation and the still picture, timers, keys, mouse drops,
// minimise and restore, and every way out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Border.h"
#include "CommandLine.h"
#include "Controls.h"
#include "RunLog.h"
#include "WindowObject.h"

namespace splash {

// A window timer with the toolkit's behaviour: it ticks only while enabled with a non-zero
// interval, and changing the interval starts the count afresh.
class FormTimer {
  public:
    FormTimer(UINT_PTR id, std::uint32_t interval, std::function<void()> onTimer);
    void Attach(HWND window);
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    void SetInterval(std::uint32_t interval);
    std::uint32_t Interval() const { return interval_; }
    UINT_PTR Id() const { return id_; }
    void Tick() const { onTimer_(); }

  private:
    void Update();
    UINT_PTR id_;
    std::uint32_t interval_;
    bool enabled_ = false;
    HWND window_ = nullptr;
    std::function<void()> onTimer_;
};

class TmForm : public WindowObject {
  public:
    TmForm();

    // Creates the hidden window with its controls at the size of the window definition.
    void CreateWindows();
    // Takes the final size, centred on the primary screen, and shows the window.
    void ShowForm();
    // Destroys the window; FormDestroy runs.
    void DestroyForm();

    FormTimer StartTimer;
    FormTimer Timer1;
    std::unique_ptr<TPanel> Panel2;
    std::unique_ptr<TBorder> Border1;
    FormTimer CloseTimer;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void FormKeyDown(WPARAM virtualKey);
    void FormKeyPress(wchar_t key);
    void FormMouseDown(int x, int y);
    void FormResize();
    void StartTimerTimer();
    void Timer1Timer();
    void CloseTimerTimer();
    void AppMinimize();
    void AppRestore();
    // Dialog keys (Esc, Tab, arrows, Enter) reach the window before normal key handling;
    // true when the key was consumed.
    bool DialogKey(WPARAM virtualKey);

    void CreateBackground(const std::string& resourceName, const std::string& fileName);
    void SetFixedBackground();

    // Every close request: Esc, the close timer, WM_CLOSE.
    void Close();

    RunLogList RunLog;

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void ApplyStartupOptions(const SplashOptions& options);
    void StillPath();
    SIZE ClientSize() const;

    bool LogOnExit = false;
    bool HideBackgroundFile = true;
    bool creating_ = true;
    bool closing_ = false;
    bool destroyed_ = false;
    std::mt19937 random_;
};

extern TmForm* mForm;
// Device context of Panel2 taken for OpenGL, and the rendering context (0 until created).
extern HDC PanelDC;
extern HGLRC RenderContext;

// The window's parameters (without the program path), UTF-8.
std::vector<std::string> ProgramParameters();

}  // namespace splash
