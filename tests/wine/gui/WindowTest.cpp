// QuarvisServiceGUI.exe under Wine, driven from this process. run_window_tests.sh sets up the
// prefix (program folder, installation key, SMTP test server) and passes it in the environment:
//   QUARVIS_GUI_EXE      the installed program
//   QUARVIS_INI          the settings file the installation key leads to
//   QUARVIS_SMTP_PORT    port of the SMTP test server on 127.0.0.1
//   QUARVIS_MAIL_DIR     where that server stores the mails it accepts
//   QUARVIS_SERVICE_EXE  QuarvisService.exe, when it was built (the status tests need it)
//   QUARVIS_SHOT_READY / QUARVIS_SHOT_DONE  handshake files for the screenshot
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "ControlIds.h"
#include "WindowDriver.h"

namespace {

namespace id = gui_ids;
using namespace std::chrono_literals;

// The program reads this installation key. MissingInstallationShowsTheContactMessageAndEnds
// deletes and restores it in the 32-bit registry view that KEY_WOW64_32KEY selects.
const wchar_t* const InstallKey = L"SOFTWARE\\brevon\\Quarvis Service for Antivirus";

// Each Store and Stored looks the path up again. It is empty when the script did not set the
// variable.
std::wstring Ini() {
    return EnvironmentValue(L"QUARVIS_INI");
}

// Writes one key, creating the file and section when they are absent. All three strings pass
// through the wide profile API as UTF-16.
void Store(const char* section, const char* key, const std::string& value) {
    WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                               Ini().c_str());
}

std::optional<std::string> Stored(const char* section, const char* key) {
    // Larger than the program's buffer: what is stored, also when the program would cut it.
    std::vector<wchar_t> value(65536);
    // The default "<absent>" comes back when the key or section is missing, so a missing key can
    // be told from an empty value. A value stored as exactly "<absent>" also reads as missing.
    GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), L"<absent>", value.data(),
                             static_cast<DWORD>(value.size()), Ini().c_str());
    if (std::wstring(value.data()) == L"<absent>")
        return std::nullopt;
    return Narrow(value.data());
}

// 151 recipients, 2,606 characters: more than the 2,047 the program reads of a value.
std::string LongRecipientList() {
    std::string list;
    for (int i = 0; i <= 150; ++i)
        list += (i == 0 ? "" : "; ") + std::string("u") + std::to_string(i) + "@example.com";
    return list;
}

// The closed TLS box's field, left of its button, as the screen shows it.
std::vector<COLORREF> ClosedFieldPixels(HWND list) {
    RECT frame;
    GetWindowRect(list, &frame);
    // Steps in 3 pixels on each side to skip the border. The width also leaves out the drop
    // button, which is as wide as a vertical scroll bar. For the 90 × 21 box the height is 21 − 6
    // = 15 pixels.
    const int left = frame.left + 3, top = frame.top + 3;
    const int width = frame.right - frame.left - 6 - GetSystemMetrics(SM_CXVSCROLL);
    const int height = frame.bottom - frame.top - 6;
    std::vector<COLORREF> pixels;
    // Copies from the screen, not from the control, so whatever covers the box at that moment is
    // captured. The caller must make sure nothing lies on top.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // When BitBlt fails the vector stays empty, which ShowsText reads as no text.
    if (BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY)) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                pixels.push_back(GetPixel(memory, x, y));
        }
    }
    // Puts the memory DC's original bitmap back before deleting the new one, then releases the DCs
    // in reverse order of creation.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

bool ShowsText(const std::vector<COLORREF>& pixels) {
    // A field of one colour counts as empty, and any pixel that differs from the first counts as
    // drawn text. An empty capture shows nothing.
    return !pixels.empty() &&
           std::any_of(pixels.begin(), pixels.end(), [&](COLORREF c) { return c != pixels[0]; });
}

// Runs a program and waits for it; its exit code.
DWORD RunProgram(const std::wstring& commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring line = commandLine;
    // The command line is copied because CreateProcessW may write into it. A failed start returns
    // (DWORD)-1, which no caller accepts as success.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return static_cast<DWORD>(-1);
    // Waits at most 60 s. A process still running after that reports STILL_ACTIVE as its code, so
    // a check against 0 fails. Code 1 remains when GetExitCodeProcess fails.
    WaitForSingleObject(info.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

// Each test starts without a settings file and opens its own instance of the program.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the script's environment there is no program to start, so the test stops at
        // once.
        ASSERT_FALSE(EnvironmentValue(L"QUARVIS_GUI_EXE").empty())
            << "run through run_window_tests.sh";
        // Any failure, such as there being no file to delete, is ignored.
        DeleteFileW(Ini().c_str());
    }

    // A consistent set of settings, as saving writes them.
    static void StoreCompleteSettings() {
        Store("General", "QCheck", "30");
        Store("General", "QPath", "C:\\Quarantaene");
        // With PassEncrypt 0 the password is stored as typed, and the first test expects PassCB
        // unchecked.
        Store("General", "PassEncrypt", "0");
        Store("SMTP", "From", "quarvis@example.test");
        Store("SMTP", "To", "admin@example.test");
        Store("SMTP", "SMTPServer", "127.0.0.1");
        Store("SMTP", "SMTPPort", "587");
        // The TLS list's position is stored directly; 3 is the last of its four entries.
        Store("SMTP", "TLSIndex", "3");
        Store("SMTP", "Username", "alice");
        Store("SMTP", "Password", "geheim");
        Store("SMTP", "Subject", "Quarantäne");
        // "%n" is the stored form of a line break, which the window shows as CR LF.
        Store("SMTP", "Message", "Zeile 1%nÄnderung in %s");
        Store("Debug", "Debug", "N");
    }

    std::unique_ptr<GuiProcess> Open() {
        auto gui = std::make_unique<GuiProcess>(EnvironmentValue(L"QUARVIS_GUI_EXE"));
        // Uses EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions that
        // return void. Each caller asserts on Window() itself. The diagnosis quotes a box the
        // program showed instead of its window.
        EXPECT_NE(gui->Window(), nullptr) << "no window; " << gui->Diagnosis();
        return gui;
    }
};

TEST_F(WindowTest, OpensWithTheLayoutAndShowsTheStoredSettings) {
    StoreCompleteSettings();
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);

    RECT client;
    GetClientRect(gui->Window(), &client);
    // The client area must be 440 by 517 pixels. The frame must offer no resizing and no minimise
    // or maximise box, only the system menu.
    EXPECT_EQ(client.right, 440);
    EXPECT_EQ(client.bottom, 517);
    LONG style = GetWindowLongW(gui->Window(), GWL_STYLE);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(style & WS_SYSMENU);

    EXPECT_EQ(gui->Text(id::FromEdt), "quarvis@example.test");
    EXPECT_EQ(gui->Text(id::ToEdt), "admin@example.test");
    EXPECT_EQ(gui->Text(id::SMTPEdt), "127.0.0.1");
    // Position 3 comes straight from the stored TLSIndex.
    EXPECT_EQ(gui->Position(id::TLSCB), 3);
    EXPECT_EQ(gui->Text(id::PortEdt), "587");
    // The stored "TLSIndex" is the position: each caption must name the mode of its position.
    HWND tls = gui->Item(id::TLSCB);
    const char* const tlsCaptions[] = {"ohne TLS", "SSL/TLS (ab Verbindungsbeginn)",
                                       "STARTTLS (erforderlich)",
                                       "STARTTLS (wenn angeboten, sonst unverschlüsselt)"};
    // Exactly four entries; CB_GETLBTEXT copies each caption into the 128-character buffer.
    ASSERT_EQ(SendMessageW(tls, CB_GETCOUNT, 0, 0), 4);
    for (int position = 0; position < 4; ++position) {
        wchar_t caption[128] = {};
        SendMessageW(tls, CB_GETLBTEXT, position, reinterpret_cast<LPARAM>(caption));
        EXPECT_EQ(Narrow(caption), tlsCaptions[position]) << position;
    }
    // The closed list keeps its 90 pixels; the open one is wide enough for the long captions.
    RECT closed;
    GetWindowRect(tls, &closed);
    EXPECT_EQ(closed.right - closed.left, 90);
    // The open list must be wider than 200 pixels so that the long captions show in full.
    EXPECT_GT(SendMessageW(tls, CB_GETDROPPEDWIDTH, 0, 0), 200);
    EXPECT_EQ(gui->Text(id::UserEdt), "alice");
    EXPECT_FALSE(gui->Checked(id::PassCB));
    EXPECT_EQ(gui->Text(id::SubjectEdt), "Quarantäne");
    // The stored "%n" appears as CR LF in the multi-line edit.
    EXPECT_EQ(gui->Text(id::MsgEdt), "Zeile 1\r\nÄnderung in %s");
    EXPECT_EQ(gui->Text(id::PathEdt), "C:\\Quarantaene");
    EXPECT_EQ(gui->Text(id::TimerSpin), "30");
    EXPECT_FALSE(gui->Checked(id::DebugCB));
    EXPECT_EQ(gui->Position(id::ServiceActionCB), 0);
    // Neither Button1 nor Button3 shows a shield, because the window shows exactly what is stored.
    EXPECT_FALSE(gui->Shield(id::Button1));
    EXPECT_FALSE(gui->Shield(id::Button3));
    // The password edit masks its text with '*'.
    EXPECT_EQ(SendMessageW(gui->Item(id::PassEdt), EM_GETPASSWORDCHAR, 0, 0), L'*');

    // The timer shows that no service is installed.
    EXPECT_TRUE(WaitUntil([&] { return gui->StatusStyle() == 3; }, 5s));
    // "N.N." is the label's text when no service is installed, shown in style 3.
    EXPECT_EQ(gui->Text(id::ServiceStatusLbl), "N.N.");
}

TEST_F(WindowTest, ShieldFollowsTheChangeCheckAndKeyFiltersDropWhatDoesNotFit) {
    StoreCompleteSettings();
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);

    // Changing a field from its stored value puts the shield on Button1, and setting the value
    // back removes it. The window compares with what is stored rather than noting any edit.
    gui->SetText(id::FromEdt, "other@example.test");
    EXPECT_TRUE(gui->Shield(id::Button1));
    gui->SetText(id::FromEdt, "quarvis@example.test");
    EXPECT_FALSE(gui->Shield(id::Button1));

    gui->SetText(id::PortEdt, "");
    // Traced: '5' is kept, 'a' and '-' are dropped by the filter, '8' is kept and then removed by
    // the backspace, and '7' is kept, giving "57".
    gui->Type(id::PortEdt, L"5a-8\b7");
    EXPECT_EQ(gui->Text(id::PortEdt), "57");
    gui->Type(id::TimerSpin, L"x+");
    // 'x' is dropped and '+' passes the spin field's filter. It is inserted at the caret, before
    // "30".
    EXPECT_EQ(gui->Text(id::TimerSpin), "+30") << "the caret stands at the start";

    gui->Select(id::TLSCB, 1);
    // A port typed by hand is not replaced, yet the new TLS choice alone makes the window differ
    // from the file.
    EXPECT_EQ(gui->Text(id::PortEdt), "57") << "a port typed by hand stays";
    EXPECT_TRUE(gui->Shield(id::Button1));
}

TEST_F(WindowTest, ClosedTlsBoxTellsEveryEntryApartAndAPortTypedByHandStays) {
    StoreCompleteSettings();
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);
    HWND tls = gui->Item(id::TLSCB);
    RECT closed;
    GetWindowRect(tls, &closed);
    EXPECT_EQ(closed.right - closed.left, 90);
    // The closed box is 90 by 21 pixels.
    EXPECT_EQ(closed.bottom - closed.top, 21);

    // The short captions fit beside the box's button in the window's font, as this Wine draws it.
    HDC dc = GetDC(tls);
    LOGFONTW font{};
    font.lfHeight = -11;
    lstrcpynW(font.lfFaceName, L"Tahoma", LF_FACESIZE);
    HFONT tahoma = CreateFontIndirectW(&font);
    HGDIOBJ previous = SelectObject(dc, tahoma);
    // The room for a caption is the 90-pixel box minus 3 pixels of border on each side, the drop
    // button and 2 pixels more. Each short caption's extent in 11-pixel Tahoma must fit in it.
    const int room = 90 - 6 - GetSystemMetrics(SM_CXVSCROLL) - 2;
    for (const wchar_t* caption : {L"ohne TLS", L"SSL/TLS", L"STARTTLS", L"(STARTTLS)"}) {
        SIZE size{};
        GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &size);
        EXPECT_LE(size.cx, room) << Narrow(caption);
    }
    // Puts the DC's font back before deleting the created font and releasing the DC.
    SelectObject(dc, previous);
    DeleteObject(tahoma);
    ReleaseDC(tls, dc);

    // What the closed box shows for each entry: each must look different from every other (the
    // two STARTTLS entries looked alike when the long captions were cut by the box).
    // Read from the screen: the splash, which stays on top for its seconds, must not cover it.
    EXPECT_TRUE(WaitUntil(
        [&] {
            HWND splash = FindWindowW(nullptr, L"brevon SplashScreen");
            RECT splashFrame, overlap;
            // True when there is no splash, it is hidden, its frame cannot be read, or its frame
            // does not overlap the box's screen rectangle. Only then can the screen pixels be
            // trusted.
            return !splash || !IsWindowVisible(splash) || !GetWindowRect(splash, &splashFrame) ||
                   !IntersectRect(&overlap, &splashFrame, &closed);
        },
        20s));
    std::vector<std::vector<COLORREF>> shown;
    for (int position = 0; position < 4; ++position) {
        gui->Select(id::TLSCB, position);
        std::vector<COLORREF> pixels;
        const bool apart = WaitUntil(
            [&] {
                // Redraws at once so that the capture shows the new selection rather than the
                // previous one. This is repeated each round for up to 5 s.
                RedrawWindow(tls, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                pixels = ClosedFieldPixels(tls);
                // Passes only when the field shows something and the capture matches no earlier
                // entry's capture.
                return ShowsText(pixels) &&
                       std::find(shown.begin(), shown.end(), pixels) == shown.end();
            },
            5s);
        // On failure, same points to the earlier capture that was matched, and the message names
        // its index. When no text shows, it is not used.
        const auto same = std::find(shown.begin(), shown.end(), pixels);
        EXPECT_TRUE(apart) << "entry " << position << ": "
                           << (ShowsText(pixels)
                                   ? "looks like entry " + std::to_string(same - shown.begin())
                                   : std::string("shows no text"));
        // Kept even after a failure, so that later entries are still compared with every earlier
        // one.
        shown.push_back(pixels);
    }

    // A port typed by hand, 2525, survives a change of entry.
    gui->SetText(id::PortEdt, "2525");
    gui->Select(id::TLSCB, 2);
    EXPECT_EQ(gui->Text(id::PortEdt), "2525");
    // With an empty port, each choice fills in that entry's default: 465 for position 1. Position
    // 2 then replaces that 465 with its own 587.
    gui->SetText(id::PortEdt, "");
    gui->Select(id::TLSCB, 1);
    EXPECT_EQ(gui->Text(id::PortEdt), "465");
    gui->Select(id::TLSCB, 2);
    EXPECT_EQ(gui->Text(id::PortEdt), "587") << "another entry's default follows the choice";
}

TEST_F(WindowTest, SavingAnUnusableRecipientAsksFirstAndSavesOnlyOnJa) {
    StoreCompleteSettings();
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);
    // "it-leitung" has no @, and the question must quote it.
    gui->SetText(id::ToEdt, "admin@example.test; it-leitung");

    // Answers No first, then Yes. Each round clicks save again and gets the same question.
    for (int answer : {IDNO, IDYES}) {
        // Posted rather than sent, because the question is modal and a sent click would not return
        // until it closed.
        gui->ClickLater(id::Button1);
        auto question = gui->WaitForBox("Bestätigen");
        ASSERT_TRUE(question.has_value());
        EXPECT_NE(question->text.find("\"it-leitung\""), std::string::npos) << question->text;
        EXPECT_NE(question->text.find("Trotzdem speichern?"), std::string::npos);
        // No must be the default button.
        EXPECT_TRUE(GetWindowLongW(GetDlgItem(question->window, IDNO), GWL_STYLE) &
                    BS_DEFPUSHBUTTON)
            << "Enter must not save a bad address";
        question->Press(answer);
        // After No the box closes, the window stays and the stored value is unchanged. After Yes
        // the loop ends and the program is expected to save and exit.
        if (answer == IDNO) {
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(question->window); }));
            EXPECT_TRUE(gui->Running());
            EXPECT_EQ(Stored("SMTP", "To"), "admin@example.test");
        }
    }
    ASSERT_TRUE(gui->WaitForExit());
    // The whole value is saved, the unusable entry included.
    EXPECT_EQ(Stored("SMTP", "To"), "admin@example.test; it-leitung");
}

TEST_F(WindowTest, ValueCutByTheLimitIsShownWholeWithItsErrorAndNeverSaved) {
    StoreCompleteSettings();
    const std::string list = LongRecipientList();
    // The value has 2606 characters, more than the 2047 the program reads.
    Store("SMTP", "To", list);
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);
    // Over the window, which shows the value whole.
    auto error = gui->WaitForBox("QuarvisService GUI");
    ASSERT_TRUE(error.has_value());
    // The message must name the key and both lengths.
    for (const char* named : {"[SMTP] To", "2606", "2047"})
        EXPECT_NE(error->text.find(named), std::string::npos) << named << " in " << error->text;
    // The field shows the whole value, not the part the program's read was cut to.
    EXPECT_EQ(gui->Text(id::ToEdt), list);
    error->Press(IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(error->window); }));
    EXPECT_FALSE(gui->Shield(id::Button1)) << "the window shows what is stored";

    // Saving such a value is refused with a box naming the field and its length. The window stays
    // and the stored value is not rewritten.
    gui->ClickLater(id::Button1);
    auto refusal = gui->WaitForBox("QuarvisService GUI");
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->text.find("\"Empfänger\" ist 2606 Zeichen lang"), std::string::npos)
        << refusal->text;
    refusal->Press(IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(refusal->window); }));
    EXPECT_TRUE(gui->Running());
    EXPECT_EQ(Stored("SMTP", "To"), list) << "the stored value stays whole";
}

TEST_F(WindowTest, SavingWritesEveryKeyInItsStoredFormAndCloses) {
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);
    // Nothing is stored, because SetUp deleted the file and nothing was written before opening.
    EXPECT_TRUE(gui->Shield(id::Button1)) << "nothing stored yet";

    gui->SetText(id::FromEdt, "quarvis@example.test");
    gui->SetText(id::ToEdt, "admin@example.test");
    gui->SetText(id::SMTPEdt, "mail.example.test");
    gui->Select(id::TLSCB, 2);
    gui->SetText(id::UserEdt, "alice");
    gui->SetText(id::PassEdt, "geheim");
    gui->SetText(id::SubjectEdt, "Betreff");
    gui->SetText(id::MsgEdt, "Eins\r\nZwei %s");
    gui->SetText(id::PathEdt, "C:\\Q");
    gui->SetText(id::TimerSpin, "5");
    gui->ClickLater(id::Button1);
    // With nothing to ask, saving also closes the program.
    ASSERT_TRUE(gui->WaitForExit());

    // The interval is expected stored as 10, although 5 was typed into the spin field.
    EXPECT_EQ(Stored("General", "QCheck"), "10");
    EXPECT_EQ(Stored("General", "QPath"), "C:\\Q");
    EXPECT_EQ(Stored("Debug", "Debug"), "N");
    EXPECT_EQ(Stored("SMTP", "From"), "quarvis@example.test");
    EXPECT_EQ(Stored("SMTP", "To"), "admin@example.test");
    EXPECT_EQ(Stored("SMTP", "SMTPServer"), "mail.example.test");
    // The port field was never set; 587 is what choosing position 2 of the TLS list filled in.
    EXPECT_EQ(Stored("SMTP", "SMTPPort"), "587");
    EXPECT_EQ(Stored("SMTP", "Subject"), "Betreff");
    // The CR LF typed into the message is stored as "%n".
    EXPECT_EQ(Stored("SMTP", "Message"), "Eins%nZwei %s");
    EXPECT_EQ(Stored("SMTP", "Username"), "alice");
    // PassEncrypt -1 records that the password box was checked, and the stored password then
    // differs from what was typed.
    EXPECT_EQ(Stored("General", "PassEncrypt"), "-1");
    auto password = Stored("SMTP", "Password");
    ASSERT_TRUE(password.has_value());
    EXPECT_NE(*password, "geheim") << "the box was checked: not stored as typed";
    EXPECT_EQ(Stored("SMTP", "TLSIndex"), "2");

    // The next window reads it all back unchanged.
    auto again = Open();
    ASSERT_NE(again->Window(), nullptr);
    // A second instance reads the stored form back as the password typed and the message with CR
    // LF. It shows no shield because window and file agree.
    EXPECT_EQ(again->Text(id::PassEdt), "geheim");
    EXPECT_EQ(again->Text(id::MsgEdt), "Eins\r\nZwei %s");
    EXPECT_FALSE(again->Shield(id::Button1));
}

TEST_F(WindowTest, DebugBoxWritesAtOnceAndSavingOffersTheRestart) {
    StoreCompleteSettings();
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);

    // Click waits for the handler, so the file can be read right after it. The debug box is
    // written without saving.
    gui->Click(id::DebugCB);
    EXPECT_EQ(Stored("Debug", "Debug"), "Y");
    EXPECT_TRUE(gui->Shield(id::Button1));
    EXPECT_TRUE(gui->Shield(id::Button3));
    // Turning debug on also selects action 2 in the service list and puts shields on Button1 and
    // Button3. Turning it off brings back position 0 and removes both shields.
    EXPECT_EQ(gui->Position(id::ServiceActionCB), 2);
    gui->Click(id::DebugCB);
    EXPECT_EQ(Stored("Debug", "Debug"), "N");
    EXPECT_FALSE(gui->Shield(id::Button1));
    EXPECT_FALSE(gui->Shield(id::Button3));
    EXPECT_EQ(gui->Position(id::ServiceActionCB), 0);

    gui->Click(id::DebugCB);
    // Debug is on again and differs from the file, so saving asks about a restart.
    gui->ClickLater(id::Button1);
    auto question = gui->WaitForBox("Bestätigen");
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->text,
              "Einige Änderungen werden erst nach Neustart übernommen.\n\n"
              "Soll der Dienst jetzt neu gestartet werden?");
    // The button captions keep their accelerator ampersands.
    EXPECT_EQ(question->ButtonText(IDYES), "&Ja");
    EXPECT_EQ(question->ButtonText(IDNO), "&Nein");
    // No still saves and closes. Only the restart is declined, and Debug stays Y.
    question->Press(IDNO);
    EXPECT_TRUE(gui->WaitForExit());
    EXPECT_EQ(Stored("Debug", "Debug"), "Y");
}

TEST_F(WindowTest, TestMailShowsTheServersReplyAndTheMailArrives) {
    StoreCompleteSettings();
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);
    // Uses no TLS and the test server's port, with no user name, so no login is attempted. The
    // path is what fills the message's %s.
    gui->Select(id::TLSCB, 0);
    gui->SetText(id::PortEdt, Narrow(EnvironmentValue(L"QUARVIS_SMTP_PORT")));
    gui->SetText(id::UserEdt, "");
    gui->SetText(id::PathEdt, "C:\\Q");

    // Posted, since the result comes in a modal box.
    gui->ClickLater(id::Button4);
    auto result = gui->WaitForBox("Informationen");
    ASSERT_TRUE(result.has_value());
    // The box shows the server's reply first, with its code on a line of its own.
    EXPECT_NE(result->text.find("\n(Code: 250)"), std::string::npos) << result->text;
    EXPECT_EQ(result->text.rfind("Ok: queued as ", 0), 0u) << result->text;
    result->Press(IDOK);

    // The test expects this mail as 0001, with body and subject in separate files. It waits up to
    // 15 s for the body file to appear.
    std::wstring mail = EnvironmentValue(L"QUARVIS_MAIL_DIR") + L"\\0001.body.txt";
    ASSERT_TRUE(
        WaitUntil([&] { return GetFileAttributesW(mail.c_str()) != INVALID_FILE_ATTRIBUTES; }));
    std::ifstream body{std::filesystem::path(mail)};
    std::string line;
    // Marked as a test from this computer before the configured text, in subject and body.
    std::getline(body, line);
    EXPECT_EQ(line.rfind("Dies ist eine Testmail von Quarvis auf dem Computer ", 0), 0u) << line;
    std::getline(body, line);
    EXPECT_EQ(line, "");
    std::getline(body, line);
    // The stored "%n" became a line break.
    EXPECT_EQ(line, "Zeile 1");
    std::getline(body, line);
    // The %s became the path set above.
    EXPECT_EQ(line, "Änderung in C:\\Q");
    std::ifstream subject{
        std::filesystem::path(EnvironmentValue(L"QUARVIS_MAIL_DIR") + L"\\0001.subject.txt")};
    std::getline(subject, line);
    // The configured subject gets a "[Test] " prefix.
    EXPECT_EQ(line, "[Test] Quarantäne");
    // Sending a test mail leaves the window open.
    EXPECT_TRUE(gui->Running());
}

TEST_F(WindowTest, EmptyPortGivesTheErrorBoxAndTheWindowStays) {
    StoreCompleteSettings();
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);
    // An empty port cannot be read as a number, so sending stops at an error box with the
    // conversion's message.
    gui->SetText(id::PortEdt, "");

    gui->ClickLater(id::Button4);
    auto error = gui->WaitForBox("QuarvisService GUI");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text, "'' ist kein gültiger Integerwert.");
    error->Press(IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(error->window); }));
    EXPECT_TRUE(gui->Running());
    // The window keeps its contents after the box.
    EXPECT_EQ(gui->Text(id::FromEdt), "quarvis@example.test");
}

TEST_F(WindowTest, FolderChooserStartsAtTheProgramFolderCancelKeepsThePathConfirmSetsIt) {
    std::wstring program = EnvironmentValue(L"QUARVIS_GUI_EXE");
    // The program folder is everything before the last backslash of the program's path.
    std::string programFolder = Narrow(program.substr(0, program.find_last_of(L'\\')));
    StoreCompleteSettings();
    // The program folder is stored as the path, so choosing it later makes the window equal the
    // file again.
    Store("General", "QPath", programFolder);
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);
    // A path that names no folder: the chooser starts at the program's folder instead.
    const std::string missing = "C:\\Gibt es nicht";
    gui->SetText(id::PathEdt, missing);
    ASSERT_TRUE(gui->Shield(id::Button1));

    for (int button : {IDCANCEL, IDOK}) {
        // The "..." control is not a push button, so it is pressed with the mouse. The press is
        // posted because the chooser is modal.
        gui->PressMouseLater(id::SpeedButton1);
        // Found by the text it shows, whatever its caption.
        auto chooser = gui->WaitForDialogShowing("Bitte ein Verzeichnis auswählen");
        ASSERT_TRUE(chooser.has_value()) << "button " << button;
        EXPECT_FALSE(IsWindowEnabled(gui->Window())) << "the chooser is modal";
        // OK is enabled once a file-system folder, the start folder, is selected.
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(chooser->window, IDOK)); }));
        chooser->Press(button);
        // The edit is read only after the main window is enabled again, once the chooser has
        // closed.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(gui->Window()) != FALSE; }));
        if (button == IDCANCEL) {
            EXPECT_EQ(gui->Text(id::PathEdt), missing);
            EXPECT_TRUE(gui->Shield(id::Button1));
        } else {
            // Compared without regard to letter case; the final TRUE of CompareStringOrdinal asks
            // for that.
            EXPECT_EQ(CompareStringOrdinal(Wide(gui->Text(id::PathEdt)).c_str(), -1,
                                           Wide(programFolder).c_str(), -1, TRUE),
                      CSTR_EQUAL)
                << gui->Text(id::PathEdt);
            EXPECT_FALSE(gui->Shield(id::Button1)) << "the chosen path is the stored one";
        }
    }
}

TEST_F(WindowTest, StatusLabelFollowsTheServiceStartedAndStoppedFromTheWindow) {
    std::wstring service = EnvironmentValue(L"QUARVIS_SERVICE_EXE");
    // Skipped, not failed, when the service program was not built.
    if (service.empty())
        GTEST_SKIP() << "QuarvisService.exe was not built";
    StoreCompleteSettings();
    // Installs the service silently; exit code 0 is required before the window opens.
    ASSERT_EQ(RunProgram(L"\"" + service + L"\" /INSTALL /SILENT"), 0u);
    {
        // Ends the window's process, through GuiProcess's destructor, before the service is
        // uninstalled.
        auto gui = Open();
        ASSERT_NE(gui->Window(), nullptr);
        // The filling shows the state in the plain font; the timer's first tick colours it.
        EXPECT_TRUE(WaitUntil([&] {
            return gui->Text(id::ServiceStatusLbl) == "Dienst gestoppt" && gui->StatusStyle() == 3;
        }));
        EXPECT_EQ(gui->StatusStyle(), 3);

        // In these tests, position 0 of the action list starts the service and position 1 stops
        // it, each carried out by Button3.
        gui->Select(id::ServiceActionCB, 0);
        gui->Click(id::Button3);
        EXPECT_TRUE(
            WaitUntil([&] { return gui->Text(id::ServiceStatusLbl) == "Dienst gestartet"; }));
        // Style 2 while the service runs, 3 when it has stopped.
        EXPECT_EQ(gui->StatusStyle(), 2);

        gui->Select(id::ServiceActionCB, 1);
        gui->Click(id::Button3);
        EXPECT_TRUE(
            WaitUntil([&] { return gui->Text(id::ServiceStatusLbl) == "Dienst gestoppt"; }));
        EXPECT_EQ(gui->StatusStyle(), 3);
    }
    // Uninstalling must also exit with 0.
    EXPECT_EQ(RunProgram(L"\"" + service + L"\" /UNINSTALL /SILENT"), 0u);
}

TEST_F(WindowTest, MissingInstallationShowsTheContactMessageAndEnds) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, InstallKey, 0, KEY_READ | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    // Saves three values so the key can be restored. Each buffer holds MAX_PATH characters and
    // stays empty when its value is missing.
    wchar_t values[3][MAX_PATH] = {};
    const wchar_t* names[3] = {L"InstallDir", L"LogDir", L"Database"};
    for (int i = 0; i < 3; ++i) {
        // A byte count, set again for each value because RegQueryValueExW replaces it with the
        // number of bytes read.
        DWORD size = sizeof values[i];
        RegQueryValueExW(key, names[i], nullptr, nullptr, reinterpret_cast<BYTE*>(values[i]),
                         &size);
    }
    RegCloseKey(key);
    ASSERT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, InstallKey, KEY_WOW64_32KEY, 0), ERROR_SUCCESS);

    // Started directly rather than through Open, because no main window is expected.
    auto gui = std::make_unique<GuiProcess>(EnvironmentValue(L"QUARVIS_GUI_EXE"));
    auto message = gui->WaitForBox("Fehler");
    // Recorded while the box is still open, before it is answered.
    bool mainWindowShown = gui->Window() && IsWindowVisible(gui->Window());
    if (message)
        message->Press(IDOK);
    bool ended = gui->WaitForExit();

    // The key is restored before any ASSERT on the results. A failing ASSERT returns from the
    // test, which would otherwise leave the prefix without its installation key for the tests that
    // follow.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, InstallKey, 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (int i = 0; i < 3; ++i)
        RegSetValueExW(key, names[i], 0, REG_SZ, reinterpret_cast<const BYTE*>(values[i]),
                       static_cast<DWORD>((lstrlenW(values[i]) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text.rfind("QuarvisService wurde nicht richtig installiert. Bitte "
                                  "installieren Sie das Programm neu oder wenden Sie sich an:\n\n",
                                  0),
              0u)
        << message->text;
    // Beyond its opening sentence, the text must contain " | ".
    EXPECT_NE(message->text.find(" | "), std::string::npos);
    EXPECT_FALSE(mainWindowShown);
    EXPECT_TRUE(ended);
    // There is no Debug key, because the program ended without creating the settings file that
    // SetUp deleted.
    EXPECT_FALSE(Stored("Debug", "Debug").has_value()) << "no settings file touched";
}

// Not a check: leaves the filled window on the screen while the script takes its screenshot.
TEST_F(WindowTest, ScreenshotOfTheFilledWindow) {
    std::wstring ready = EnvironmentValue(L"QUARVIS_SHOT_READY");
    std::wstring done = EnvironmentValue(L"QUARVIS_SHOT_DONE");
    if (ready.empty())
        GTEST_SKIP() << "no screenshot asked for";
    StoreCompleteSettings();
    // Encryption is stored on with an empty password, and the password is then typed into the
    // edit, so the shot shows a masked password.
    Store("General", "PassEncrypt", "-1");
    Store("SMTP", "Password", "");
    auto gui = Open();
    ASSERT_NE(gui->Window(), nullptr);
    gui->SetText(id::PassEdt, "geheim");
    // Waits up to 5 s for the status label's style, without checking the outcome.
    WaitUntil([&] { return gui->StatusStyle() == 3; }, 5s);
    // The ready file tells the script to take the shot. The window stays until the script writes
    // the done file, for at most 60 s.
    std::ofstream(std::filesystem::path(ready)) << "ready\n";
    EXPECT_TRUE(WaitUntil(
        [&] { return GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60s));
}

}  // namespace
