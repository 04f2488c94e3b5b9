// What the settings window's logic (TForm1) needs from a window: control contents, the two
// shield markers, the status label's look, message boxes, the folder chooser, starting a program
// and closing. The Win32 window implements it; the unit tests drive TForm1 through a fake.
//
// Setters never raise the control's own events: TForm1 decides when a programmatic change counts
// as an event (a text only when it really changes, a check box only when its state changes, a
// list selection never), so the view must swallow the notifications its own setters cause.
#pragma once

#include <optional>
#include <string>

enum class FormControl {
    DebugCB,
    FromEdt,
    ToEdt,
    SMTPEdt,
    PortEdt,
    TLSCB,
    UserEdt,
    PassEdt,
    PassCB,
    SubjectEdt,
    MsgEdt,
    PathEdt,
    TimerSpin,
    ServiceStatusLbl,
    ServiceActionCB,
    Button1,
    Button3,
};

// How ServiceStatusLbl is drawn: the window's plain font until the first timer tick, then black
// regular while the service runs and pure red bold for every other state.
enum class StatusLabelStyle { Plain, Running, Alert };

enum class MessageBoxIcon { Information, Error };

// Which button of a question Enter presses.
enum class DefaultAnswer { Yes, No };

class FormView {
  public:
    virtual ~FormView() = default;

    // Texts are UTF-8; multi-line texts use CR LF between lines.
    virtual std::string Text(FormControl control) const = 0;
    virtual void SetText(FormControl control, const std::string& text) = 0;

    virtual bool Checked(FormControl control) const = 0;
    virtual void SetChecked(FormControl control, bool checked) = 0;

    // List position, -1 for no selection. Setting a position outside the list clears it.
    virtual int Position(FormControl control) const = 0;
    virtual void SetPosition(FormControl control, int position) = 0;

    // The elevation shield of Button1 (changed marker) and Button3 (restart marker).
    virtual void SetShield(FormControl button, bool on) = 0;

    virtual void SetStatusLabelStyle(StatusLabelStyle style) = 0;

    // Modal box with one "OK" button.
    virtual void ShowMessageBox(const std::string& caption, const std::string& text,
                                MessageBoxIcon icon) = 0;
    // Modal question with "&Ja" and "&Nein"; true for "&Ja".
    virtual bool AskYesNo(const std::string& caption, const std::string& text,
                          DefaultAnswer defaultAnswer) = 0;

    // The shell's folder-browse dialog; nullopt when the user cancels.
    virtual std::optional<std::string> BrowseForFolder(const std::string& title,
                                                       const std::string& startFolder) = 0;

    // Asks the shell to "open" file with parameters in workingFolder; the outcome is not looked at.
    virtual void ShellOpen(const std::string& file, const std::string& parameters,
                           const std::string& workingFolder) = 0;

    // Closes the window, which ends the program.
    virtual void Close() = 0;
};
