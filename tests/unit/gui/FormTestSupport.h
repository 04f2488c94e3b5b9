// A fake window for TForm1, opened on a throwaway installation (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FormView.h"
#include "MainForm.h"
#include "TestInstallation.h"

// Holds control contents like a freshly created window: empty edits, the number box at "10",
// both lists at their first entry, the status label at "???".
class FakeView : public FormView {
  public:
    struct Box {
        std::string caption;
        std::string text;
        MessageBoxIcon icon;
    };
    struct ShellCall {
        std::string file, parameters, workingFolder;
    };

    std::string Text(FormControl control) const override;
    void SetText(FormControl control, const std::string& text) override;
    bool Checked(FormControl control) const override;
    void SetChecked(FormControl control, bool checked) override;
    int Position(FormControl control) const override;
    void SetPosition(FormControl control, int position) override;
    void SetShield(FormControl button, bool on) override { shields[button] = on; }
    void SetStatusLabelStyle(StatusLabelStyle style) override { statusStyle = style; }
    void ShowMessageBox(const std::string& caption, const std::string& text,
                        MessageBoxIcon icon) override;
    bool AskYesNo(const std::string& caption, const std::string& text,
                  DefaultAnswer defaultAnswer) override;
    std::optional<std::string> BrowseForFolder(const std::string& title,
                                               const std::string& startFolder) override;
    void ShellOpen(const std::string& file, const std::string& parameters,
                   const std::string& workingFolder) override;
    void Close() override { closed = true; }

    bool Shield(FormControl button) const;

    std::map<FormControl, std::string> texts{{FormControl::TimerSpin, "10"},
                                             {FormControl::ServiceStatusLbl, "???"}};
    std::map<FormControl, bool> checks;
    std::map<FormControl, int> positions{{FormControl::TLSCB, 0},
                                         {FormControl::ServiceActionCB, 0}};
    std::map<FormControl, bool> shields;
    std::optional<StatusLabelStyle> statusStyle;
    std::vector<Box> boxes;
    std::function<void(const Box&)> onBox;  // runs while the box would be open
    std::vector<std::string> questions;     // "caption|text"
    std::vector<DefaultAnswer> questionDefaults;
    bool answerYes = true;
    std::vector<bool> nextAnswers;  // answers to the next questions, before answerYes applies
    std::vector<std::string> browseStarts;
    std::optional<std::string> browseResult;
    std::vector<ShellCall> shellCalls;
    bool closed = false;
};

struct FakeServices {
    std::uint32_t state = 1;
    std::vector<std::string> actions;
    ServiceControl Control();
};

// The installation key points below the temporary folder; ReadInstallPaths has run.
class InstalledFormTest : public ::testing::Test {
  protected:
    void SetUp() override;

    void WriteSettings(const std::string& iniText);
    // The stored value, nullopt when the key is absent.
    std::optional<std::string> Stored(const std::string& section, const std::string& key) const;
    std::string LogText() const;
    // Lines of the debug log holding the text.
    std::vector<std::string> LogLinesWith(const std::string& text) const;

    // FormCreate, FormShow and FormShown, as the window runs them (errors go to the error box).
    void OpenWindow();
    // A new window (fresh view and form, markers off) opened on the current settings file.
    void ReopenWindow();
    // What typing does: the text changes, then the change event runs.
    void Type(FormControl control, const std::string& text);

    TestInstallation installation_;
    std::filesystem::path dir = installation_.Root();
    std::string iniFile;
    std::string logFile;
    FakeView view;
    FakeServices services;
    std::optional<TForm1> form;
};
