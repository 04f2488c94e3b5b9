// The settings window on Win32: creates the controls of TForm1's layout, shows what TForm1 sets
// through FormView and routes the controls' notifications to TForm1's handlers, each under the
// top-level error rule.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "FormView.h"
#include "MainForm.h"
#include "platform/win32_handles.h"

// A GDI object owned by this window (font, brush), deleted with it.
using platform::win32::GdiObject;

class MainWindow : public FormView {
  public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates, fills and shows the window. False when the program must end at once (the
    // installation is missing and its message has been shown).
    bool Open();
    // The message loop; returns the exit code when the window is closed.
    int Run();

    std::string Text(FormControl control) const override;
    void SetText(FormControl control, const std::string& text) override;
    bool Checked(FormControl control) const override;
    void SetChecked(FormControl control, bool checked) override;
    int Position(FormControl control) const override;
    void SetPosition(FormControl control, int position) override;
    void SetShield(FormControl button, bool on) override;
    void SetStatusLabelStyle(StatusLabelStyle style) override;
    void ShowMessageBox(const std::string& caption, const std::string& text,
                        MessageBoxIcon icon) override;
    bool AskYesNo(const std::string& caption, const std::string& text,
                  DefaultAnswer defaultAnswer) override;
    std::optional<std::string> BrowseForFolder(const std::string& title,
                                               const std::string& startFolder) override;
    void ShellOpen(const std::string& file, const std::string& parameters,
                   const std::string& workingFolder) override;
    void Close() override;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int code);
    LRESULT OnControlColor(UINT message, HDC dc, HWND control);
    void PaintServicePanel(HDC dc) const;
    void DrawTlsItem(const DRAWITEMSTRUCT& item) const;

    void CreateControls();
    HWND AddControl(int id, const wchar_t* className, const std::wstring& text, DWORD style,
                    int left, int top, int width, int height, DWORD exStyle = 0);
    HWND AddLabel(int id, const std::wstring& text, int left, int top, DWORD style = 0);
    void AddInfoBalloon(HWND label, const std::wstring& text);
    SIZE TextExtent(HWND control, const std::wstring& text) const;
    void FitLabelToText(HWND label) const;
    void WidenDropDownToItems(HWND list) const;
    HWND Control(FormControl control) const;
    void Guard(void (TForm1::*handler)());

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    GdiObject font_, underlinedFont_, boldFont_, panelBrush_;
    StatusLabelStyle statusStyle_ = StatusLabelStyle::Plain;
    // Set while FormView setters run: the notifications they cause are not user input.
    bool settingControl_ = false;
    TForm1 form_;
};
