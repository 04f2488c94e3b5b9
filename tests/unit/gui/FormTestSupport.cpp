/*
 * Provides the fake window and services that the form tests drive. FakeView keeps whatever the
 * form sets in maps and records message boxes, questions, folder dialogs and shell calls for later
 * checks. FakeServices answers every state query with its state field and records each requested
 * action. InstalledFormTest creates an installation under a temporary folder, reads its paths and
 * builds the form on the fake view. Its helpers read the settings file and the debug log back and
 * run the form's events in the order the window would.
 */
#include "FormTestSupport.h"

#include <sstream>

#include "LoadFunctions.h"
#include "platform/profile.h"

// A control that was never set reads as empty text, as unchecked, or as position -1. This differs
// from the entries preset in the header's maps.
std::string FakeView::Text(FormControl control) const {
    auto found = texts.find(control);
    return found == texts.end() ? std::string() : found->second;
}

void FakeView::SetText(FormControl control, const std::string& text) {
    texts[control] = text;
}

bool FakeView::Checked(FormControl control) const {
    auto found = checks.find(control);
    return found != checks.end() && found->second;
}

void FakeView::SetChecked(FormControl control, bool checked) {
    checks[control] = checked;
}

int FakeView::Position(FormControl control) const {
    auto found = positions.find(control);
    return found == positions.end() ? -1 : found->second;
}

void FakeView::SetPosition(FormControl control, int position) {
    positions[control] = position;
}

// The box is recorded before onBox runs, so the callback finds it as the last entry, as if the box
// were still open.
void FakeView::ShowMessageBox(const std::string& caption, const std::string& text,
                              MessageBoxIcon icon) {
    boxes.push_back({caption, text, icon});
    if (onBox)
        onBox(boxes.back());
}

// Queued answers are used in order, and answerYes answers every question after them. Every
// question is recorded with its default answer, whether or not an answer was queued for it.
bool FakeView::AskYesNo(const std::string& caption, const std::string& text,
                        DefaultAnswer defaultAnswer) {
    questions.push_back(caption + "|" + text);
    questionDefaults.push_back(defaultAnswer);
    if (nextAnswers.empty())
        return answerYes;
    const bool answer = nextAnswers.front();
    nextAnswers.erase(nextAnswers.begin());
    return answer;
}

std::optional<std::string> FakeView::BrowseForFolder(const std::string& title,
                                                     const std::string& startFolder) {
    // Any other title fails the running test, but browseResult is still returned. Nullopt stands
    // for a cancelled dialog.
    EXPECT_EQ(title, "Bitte ein Verzeichnis auswählen");
    browseStarts.push_back(startFolder);
    return browseResult;
}

void FakeView::ShellOpen(const std::string& file, const std::string& parameters,
                         const std::string& workingFolder) {
    shellCalls.push_back({file, parameters, workingFolder});
}

bool FakeView::Shield(FormControl button) const {
    auto found = shields.find(button);
    return found != shields.end() && found->second;
}

// Both callbacks check the service name. The query returns whatever state holds at the moment of
// the call, and every action reports success.
ServiceControl FakeServices::Control() {
    return {[this](const std::string& name) {
                EXPECT_EQ(name, "ServiceQuarvis");
                return state;
            },
            [this](const std::string& name, const std::string& action) {
                EXPECT_EQ(name, "ServiceQuarvis");
                actions.push_back(action);
                return true;
            }};
}

// The install key points the settings file below the temporary folder. ReadInstallPaths fills
// IniFileName and LogFileName, and both are copied here before the form is built. An empty ini
// name means the key was not read, and the test stops.
void InstalledFormTest::SetUp() {
    installation_.WriteUsualInstallKey((dir / "snapshot.txt").string());
    ReadInstallPaths();
    iniFile = IniFileName;
    logFile = LogFileName;
    ASSERT_FALSE(iniFile.empty()) << "installation key not read from "
                                  << installation_.RegistryFile();
    form.emplace(view, services.Control());
}

void InstalledFormTest::WriteSettings(const std::string& iniText) {
    TempFolder::WriteFile(iniFile, iniText);
}

// A marker default tells an absent key from an empty one. A stored value that equals the marker
// also reads as absent, and at most 2048 is passed as the size limit.
std::optional<std::string> InstalledFormTest::Stored(const std::string& section,
                                                     const std::string& key) const {
    const std::string absent = "<absent>";
    std::string value = platform::ReadProfileString(iniFile, section, key, absent, 2048);
    if (value == absent)
        return std::nullopt;
    return value;
}

std::string InstalledFormTest::LogText() const {
    return TempFolder::ReadFile(logFile);
}

// The log is read anew on every call, so counts taken before and after an action differ by exactly
// that action's lines.
std::vector<std::string> InstalledFormTest::LogLinesWith(const std::string& text) const {
    std::vector<std::string> lines;
    std::stringstream log(LogText());
    for (std::string line; std::getline(log, line);) {
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// Each event runs guarded, so an exception shows as an error box rather than failing the test. If
// FormCreate returns false, the test stops before FormShow runs.
void InstalledFormTest::OpenWindow() {
    bool created = false;
    RunGuarded(view, [&] { created = form->FormCreate(); });
    ASSERT_TRUE(created);
    RunGuarded(view, [&] { form->FormShow(); });
    RunGuarded(view, [&] { form->FormShown(); });
}

// The old view's recorded boxes, questions and shields are dropped with it. The form is rebuilt on
// the fresh view with the same services and the same settings file.
void InstalledFormTest::ReopenWindow() {
    view = FakeView();
    form.emplace(view, services.Control());
    OpenWindow();
}

// The text is set directly, then FromEdtChange runs whatever control was typed into, so every Type
// call runs the same change check.
void InstalledFormTest::Type(FormControl control, const std::string& text) {
    view.texts[control] = text;
    RunGuarded(view, [&] { form->FromEdtChange(); });
}
