// The settings window's logic: filling the window from the settings file, the change check,
// saving, the debug box, the service panel, the status display and the test mail. Everything
// here is portable; the window itself is reached only through FormView.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FormView.h"
#include "Settings.h"
#include "mail/SmtpClient.h"
#include "texts/window_words.h"

// Application title; also the caption of the top-level error box.
extern const char* const ApplicationTitle;      // "QuarvisService GUI"
extern const char* const MonitoredServiceName;  // "ServiceQuarvis"

// Indexed by the service state 0..7.
extern const std::array<WindowWords, 8> ServiceStateText;
// Indexed by the position in ServiceActionCB.
extern const std::array<const char*, 3> ServiceActionText;
// Default port of each position of TLSCB.
extern const std::array<const char*, 4> TLSDefaultPort;

// Item captions of the two drop-down lists, in list order.
extern const std::array<WindowWords, 4> TlsListItems;
// The TLS list's captions in its closed box, in list order.
extern const std::array<WindowWords, 4> TlsShortItems;
extern const std::array<WindowWords, 3> ServiceActionListItems;

// The text of the top-level error box: the message with a full stop added, unless it already
// ends in one or in another character whose code is at most that of the full stop.
std::string ErrorBoxText(const std::string& message);
// Shows an error that a handler let through, in the box titled ApplicationTitle.
void ShowTopLevelError(FormView& view, const std::string& message);
// Runs a handler under the top-level error rule; true when it ended without an error.
bool RunGuarded(FormView& view, const std::function<void()>& handler);

// The message shown when the installation key cannot be read, with the maker's contact line.
std::string InstallationErrorText();

// Key filter of the number box: "+", "-", digits, the decimal separator and control characters
// other than Enter pass.
bool TimerSpinAcceptsKey(char32_t key, char32_t decimalSeparator);

// The two service-manager calls of the window; tests put their own in place.
struct ServiceControl {
    std::function<std::uint32_t(const std::string& serviceName)> state;
    std::function<bool(const std::string& serviceName, const std::string& action)> action;
    static ServiceControl System();
};

class TForm1 {
  public:
    explicit TForm1(FormView& view, ServiceControl services = ServiceControl::System());

    // Window created. False when the installation is missing: the message has been shown and
    // the program must end without showing the window.
    bool FormCreate();
    void FormShow();
    // The window is on the screen: tells what the filling found cut, over the window that shows
    // those values whole.
    void FormShown();

    void FromEdtChange();
    void CheckChanges();
    void Button1Click();
    void Button2Click();
    void DebugCBClick();
    void ServiceActionCBChange();
    void Button3Click();
    void TLSCBChange();
    // True when the typed character may reach the port field.
    bool PortEdtKeyPress(char32_t key) const;
    void SpeedButton1Click();

    void Timer1Timer();
    void Button4Click();
    void SendMail(const std::string& mFrom, const std::string& mTo, const std::string& mSubject,
                  const std::string& mMessage, const std::string& mSMTPServer,
                  const std::string& mSMTPPort, const std::string& mUsername,
                  const std::string& mPassword);
    void IdSMTPStatus(const std::string& statusText) const;
    void IdSMTPFailedRecipient(const std::string& address, const SmtpReply& reply) const;
    void IdSMTPTLSNotAvailable() const;

    bool ChangedMarker() const { return changedMarker_; }
    bool RestartMarker() const { return restartMarker_; }

    bool Debug = false;   // debug mode as the window now sets it
    bool oDebug = false;  // debug mode when the window was created
    // [false]: the remembered choice of the action list; [true]: "Dienst neu starten".
    std::array<int, 2> ActionIndex{0, 2};

  private:
    // Sets a text control; its change event runs only when the text really changes.
    void ChangeText(FormControl control, const std::string& text);
    // Sets a check box; DebugCB's click handler runs when the state changes.
    void ChangeChecked(FormControl control, bool checked);
    void SelectPosition(FormControl control, int position);
    int TimerSpinValue() const;
    // A stored value for filling the window: whole, and noted when GetIni's limit cut it.
    std::string FillingValue(Setting setting, Reader reader);
    // Saving: false, with the error shown, when a value is longer than GetIni can read back.
    bool ValuesFitTheLimit(const std::vector<std::pair<Setting, std::string>>& values);
    // Saving: true when sender, recipients and server are usable, or the user saves them anyway.
    bool AddressProblemsAccepted();
    void SetChangedMarker(bool on);
    void SetRestartMarker(bool on);
    void LogWhenDebug(const std::string& message) const;

    FormView& view_;
    ServiceControl services_;
    std::vector<std::string> cutWhileFilling_;
    bool changedMarker_ = false;
    bool restartMarker_ = false;
};
