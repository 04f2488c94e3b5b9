/*
 * Builds the settings window with plain Win32 and acts as the FormView through which TForm1 reads
 * and writes its controls. Open registers the class, centres a window of fixed size, creates the
 * child controls in tab order and starts a one-second status timer. It then runs FormCreate,
 * FormShow and FormShown in that order, each through RunGuarded. Run pumps messages through
 * IsDialogMessageW so that Tab and Enter move between controls. WindowProc finds the MainWindow
 * stored at WM_NCCREATE and turns commands, timer ticks, owner drawing and colour requests into
 * TForm1 handlers or local painting. While the code itself writes a control, settingControl_ is
 * raised so that the write does not count as a user edit.
 */
#include "MainWindow.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "ControlIds.h"
#include "platform/text.h"
#include "platform/win32_text.h"

namespace {

// The client area in pixels; Open lets AdjustWindowRectEx add the caption and borders to it.
constexpr int ClientWidth = 440;
constexpr int ClientHeight = 517;
// Timer id 1 fires every 1000 ms, and each tick runs Timer1Timer.
constexpr UINT_PTR StatusTimer = 1;
constexpr UINT StatusTimerMilliseconds = 1000;
constexpr COLORREF AlertRed = RGB(255, 0, 0);
constexpr COLORREF InfoBlue = RGB(0, 0, 255);
constexpr COLORREF PlainBlack = RGB(0, 0, 0);
// The subclass id tells FilteredEditProc which filter applies to the edit it sees.
constexpr UINT_PTR PortSubclass = 1, TimerSpinSubclass = 2, MsgSubclass = 3;
// The height of a closed drop-down list including its frame; the TLS list subtracts 6 from it for
// its selection field.
constexpr int ClosedListHeight = 21;
constexpr int ItemTextMargin = 2;

using platform::win32::Narrow;
using platform::win32::Wide;

std::wstring Caption(WindowWords id) {
    return Wide(Say(id));
}

// A field's label: its name and a colon.
std::wstring Label(WindowWords field) {
    // Say fills the FieldLabel pattern with the field's own caption as its argument.
    return Wide(Say(WindowWords::FieldLabel, Say(field)));
}

std::wstring WindowText(HWND window) {
    // The buffer is one longer than the reported length to hold the terminating null.
    // GetWindowTextW returns the count copied without that null, and resize trims the string to
    // it.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Maps the portable control names to the Win32 child ids used with GetDlgItem.
int ControlId(FormControl control) {
    switch (control) {
        case FormControl::DebugCB:
            return gui_ids::DebugCB;
        case FormControl::FromEdt:
            return gui_ids::FromEdt;
        case FormControl::ToEdt:
            return gui_ids::ToEdt;
        case FormControl::SMTPEdt:
            return gui_ids::SMTPEdt;
        case FormControl::PortEdt:
            return gui_ids::PortEdt;
        case FormControl::TLSCB:
            return gui_ids::TLSCB;
        case FormControl::UserEdt:
            return gui_ids::UserEdt;
        case FormControl::PassEdt:
            return gui_ids::PassEdt;
        case FormControl::PassCB:
            return gui_ids::PassCB;
        case FormControl::SubjectEdt:
            return gui_ids::SubjectEdt;
        case FormControl::MsgEdt:
            return gui_ids::MsgEdt;
        case FormControl::PathEdt:
            return gui_ids::PathEdt;
        case FormControl::TimerSpin:
            return gui_ids::TimerSpin;
        case FormControl::ServiceStatusLbl:
            return gui_ids::ServiceStatusLbl;
        case FormControl::ServiceActionCB:
            return gui_ids::ServiceActionCB;
        case FormControl::Button1:
            return gui_ids::Button1;
        case FormControl::Button3:
            return gui_ids::Button3;
    }
    // 0 is returned for any name without a case here; every id in gui_ids starts at 100, so 0
    // names none of them.
    return 0;
}

// These are the edits whose EN_CHANGE counts as a user change. TimerSpin belongs here because the
// up-down buttons rewrite its text when the user clicks them.
bool IsChangeCheckedEdit(int id) {
    switch (id) {
        case gui_ids::FromEdt:
        case gui_ids::ToEdt:
        case gui_ids::SMTPEdt:
        case gui_ids::PortEdt:
        case gui_ids::UserEdt:
        case gui_ids::PassEdt:
        case gui_ids::SubjectEdt:
        case gui_ids::MsgEdt:
        case gui_ids::PathEdt:
        case gui_ids::TimerSpin:
            return true;
        default:
            return false;
    }
}

// Each call creates a new GDI font, and the GdiObject returned holds it.
GdiObject TahomaFont(LONG weight, BYTE underline) {
    LOGFONTW font{};
    font.lfHeight = -11;  // character height of 11 pixels
    font.lfWeight = weight;
    font.lfUnderline = underline;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, L"Tahoma", LF_FACESIZE);
    return GdiObject(CreateFontIndirectW(&font));
}

// Uses the user's locale separator and keeps "." when GetLocaleInfoW fails. The 4-character buffer
// holds up to three characters and the null, and only the first character is used.
wchar_t DecimalSeparator() {
    wchar_t separator[4] = L".";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4);
    return separator[0];
}

// The port field drops what TForm1 refuses, silently; the number box beeps for its refusals.
// The message box keeps Tab for moving on, as Enter already makes line breaks there.
LRESULT CALLBACK FilteredEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR id, DWORD_PTR data) {
    // Only the port subclass gets the TForm1 pointer as data; the others pass 0, and form is
    // dereferenced only for PortSubclass.
    auto* form = reinterpret_cast<TForm1*>(data);
    if (message == WM_CHAR && id == PortSubclass &&
        !form->PortEdtKeyPress(static_cast<char32_t>(wParam)))
        return 0;
    if (message == WM_CHAR && id == TimerSpinSubclass &&
        !TimerSpinAcceptsKey(static_cast<char32_t>(wParam), DecimalSeparator())) {
        MessageBeep(MB_OK);
        return 0;
    }
    if (message == WM_GETDLGCODE && id == MsgSubclass) {
        // Starts from the edit's normal dialog codes and clears them only for a Tab key-down.
        // Enter still goes into the box, while Tab is left to IsDialogMessageW, which moves the
        // focus.
        LRESULT code = DefSubclassProc(edit, message, wParam, lParam);
        auto* keyMessage = reinterpret_cast<MSG*>(lParam);
        if (keyMessage && keyMessage->message == WM_KEYDOWN && keyMessage->wParam == VK_TAB)
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        return code;
    }
    // The subclass must be removed before the edit is gone, and WM_NCDESTROY is its last message.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(edit, FilteredEditProc, id);
    return DefSubclassProc(edit, message, wParam, lParam);
}

// Message boxes show "&Ja" / "&Nein" whatever language the system has: the buttons are renamed
// when the box activates.
HHOOK renameHook = nullptr;

LRESULT CALLBACK RenameButtonsHook(int code, WPARAM wParam, LPARAM lParam) {
    // HCBT_ACTIVATE arrives just before the message box is activated, with the box's handle in
    // wParam, so the new captions are in place before the box is painted.
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDYES, Wide(Say(WindowWords::YesButton)).c_str());
        SetDlgItemTextW(box, IDNO, Wide(Say(WindowWords::NoButton)).c_str());
    }
    return CallNextHookEx(renameHook, code, wParam, lParam);
}

// Installs the hook for the current thread only while the object lives; AskYesNo wraps one
// MessageBoxW in it. Copies are deleted so that the hook is removed exactly once.
class ButtonRenaming {
  public:
    ButtonRenaming() {
        renameHook = SetWindowsHookExW(WH_CBT, RenameButtonsHook, nullptr, GetCurrentThreadId());
    }
    ~ButtonRenaming() {
        if (renameHook)
            UnhookWindowsHookEx(renameHook);
        renameHook = nullptr;
    }
    ButtonRenaming(const ButtonRenaming&) = delete;
    ButtonRenaming& operator=(const ButtonRenaming&) = delete;
};

// SHBrowseForFolderW returns an ID list allocated with the COM task allocator, so CoTaskMemFree
// releases it.
struct ItemListDeleter {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

// data carries the start folder's text pointer from BrowseForFolder; TRUE in wParam tells the
// dialog that it is a path and not an ID list.
int CALLBACK SelectStartFolder(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED)
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

// The fonts and the white panel brush live as long as the window object, and TForm1 receives this
// object as its FormView.
MainWindow::MainWindow(HINSTANCE instance)
    : instance_(instance),
      font_(TahomaFont(FW_NORMAL, FALSE)),
      underlinedFont_(TahomaFont(FW_NORMAL, TRUE)),
      boldFont_(TahomaFont(FW_BOLD, FALSE)),
      panelBrush_(CreateSolidBrush(RGB(255, 255, 255))),
      form_(*this) {}

// window_ is set to null at WM_NCDESTROY, so a window that is already gone is not destroyed a
// second time.
MainWindow::~MainWindow() {
    if (window_)
        DestroyWindow(window_);
}

bool MainWindow::Open() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconW(instance_, L"MAINICON");
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = gui_ids::WindowClass;
    RegisterClassExW(&windowClass);

    // Fixed single border with only the system menu and its close button.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    // WS_EX_COMPOSITED has the system paint the window and its children double-buffered, bottom to
    // top.
    const DWORD exStyle = WS_EX_CONTROLPARENT | WS_EX_COMPOSITED;
    RECT frame{0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    // The window is centred on the primary screen. For example, a screen 1920 wide and a frame 456
    // wide give a left edge of (1920 − 456) / 2 = 732.
    int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    // Passing this as the creation parameter lets WindowProc attach the object at WM_NCCREATE,
    // before CreateWindowExW returns.
    window_ = CreateWindowExW(exStyle, gui_ids::WindowClass, gui_ids::WindowCaption, style, left,
                              top, width, height, nullptr, nullptr, instance_, this);
    if (!window_)
        return false;
    // The controls must exist before the timer and FormCreate, because both read and write them.
    CreateControls();
    SetTimer(window_, StatusTimer, StatusTimerMilliseconds, nullptr);

    // created starts true, so if FormCreate ends with an error that RunGuarded catches, the window
    // still opens.
    bool created = true;
    RunGuarded(*this, [&] { created = form_.FormCreate(); });
    if (!created) {
        // DestroyWindow leads to WM_DESTROY and PostQuitMessage(0), so a later Run would end at
        // once.
        DestroyWindow(window_);
        return false;
    }
    // FormShow runs before the window appears. FormShown runs after UpdateWindow, so its message
    // shows over a window that is already painted.
    Guard(&TForm1::FormShow);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    Guard(&TForm1::FormShown);
    return true;
}

// The loop ends on WM_QUIT, where GetMessageW returns 0, or on an error, where it returns -1. The
// result is WM_QUIT's wParam, which is 0 from PostQuitMessage.
int MainWindow::Run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window_ && IsDialogMessageW(window_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

// All positions and sizes are client-area pixels of the fixed 440 × 517 window.
void MainWindow::CreateControls() {
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    const DWORD list = WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
    const DWORD group = BS_GROUPBOX;
    // Creation order is the tab order; the group boxes come before the controls inside them.
    AddControl(gui_ids::DebugCB, WC_BUTTONW, Caption(WindowWords::DebugBox),
               WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT | BS_RIGHTBUTTON, 340, 25, 83, 17);

    AddControl(gui_ids::GroupBox2, WC_BUTTONW, Caption(WindowWords::SettingsGroup), group, 8, 8,
               424, 169);
    AddLabel(gui_ids::Label1, Label(WindowWords::FieldFrom), 24, 29);
    AddControl(gui_ids::FromEdt, WC_EDITW, L"", edit, 24, 48, 166, 21, WS_EX_CLIENTEDGE);
    AddLabel(gui_ids::Label5, Label(WindowWords::FieldTo), 196, 29);
    AddControl(gui_ids::ToEdt, WC_EDITW, L"", edit, 196, 48, 165, 21, WS_EX_CLIENTEDGE);
    AddLabel(gui_ids::Label2, Label(WindowWords::FieldServer), 24, 77);
    AddControl(gui_ids::SMTPEdt, WC_EDITW, L"", edit, 24, 96, 166, 21, WS_EX_CLIENTEDGE);
    AddLabel(gui_ids::Label6, Label(WindowWords::FieldPort), 196, 77);
    HWND port =
        AddControl(gui_ids::PortEdt, WC_EDITW, L"", edit, 196, 96, 56, 21, WS_EX_CLIENTEDGE);
    // The port filter gets &form_ so that it can ask PortEdtKeyPress about each typed character.
    SetWindowSubclass(port, FilteredEditProc, PortSubclass, reinterpret_cast<DWORD_PTR>(&form_));
    AddLabel(gui_ids::Label14, Label(WindowWords::FieldTls), 258, 77);
    // Drawn by the window: the closed box shows the short caption of the entry, which fits its
    // 90 pixels; the open list the full one.
    HWND tls = AddControl(gui_ids::TLSCB, WC_COMBOBOXW, L"",
                          list | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 258, 96, 90, 200);
    // Items go in TlsListItems order, so a list position also indexes TlsShortItems and
    // TLSDefaultPort.
    for (const WindowWords item : TlsListItems)
        SendMessageW(tls, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Caption(item).c_str()));
    SendMessageW(tls, CB_SETCURSEL, 0, 0);
    // Same height as the plain lists of the window: 21 pixels with the frame.
    SendMessageW(tls, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), ClosedListHeight - 6);
    // The open list's items are as tall as the text of "Ag" plus 2 pixels, which covers parts
    // above and below the line.
    SendMessageW(tls, CB_SETITEMHEIGHT, 0, TextExtent(tls, L"Ag").cy + 2);
    // This must follow the CB_ADDSTRING calls, since it measures the captions already in the list.
    WidenDropDownToItems(tls);
    AddLabel(gui_ids::Label4, Label(WindowWords::FieldUsername), 24, 125);
    AddControl(gui_ids::UserEdt, WC_EDITW, L"", edit, 24, 144, 166, 21, WS_EX_CLIENTEDGE);
    AddLabel(gui_ids::Label7, Label(WindowWords::FieldPassword), 196, 125);
    HWND password = AddControl(gui_ids::PassEdt, WC_EDITW, L"", edit | ES_PASSWORD, 196, 144, 165,
                               21, WS_EX_CLIENTEDGE);
    SendMessageW(password, EM_SETPASSWORDCHAR, L'*', 0);
    AddControl(gui_ids::PassCB, WC_BUTTONW, Caption(WindowWords::PasswordScrambledBox),
               WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 250, 120, 177, 24);

    AddControl(gui_ids::Button4, WC_BUTTONW, Caption(WindowWords::TestMailButton),
               WS_TABSTOP | BS_PUSHBUTTON, 8, 183, 424, 27);

    AddControl(gui_ids::GroupBox3, WC_BUTTONW, Caption(WindowWords::MailTemplateGroup), group, 8,
               216, 424, 129);
    AddLabel(gui_ids::Label8, Label(WindowWords::FieldSubject), 24, 237);
    AddControl(gui_ids::SubjectEdt, WC_EDITW, L"", edit, 68, 232, 355, 21, WS_EX_CLIENTEDGE);
    AddLabel(gui_ids::Label9, Label(WindowWords::FieldMessage), 13, 259);
    HWND message = AddControl(gui_ids::MsgEdt, WC_EDITW, L"",
                              WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 68, 259,
                              355, 75, WS_EX_CLIENTEDGE);
    SetWindowSubclass(message, FilteredEditProc, MsgSubclass, 0);
    // Without SS_NOTIFY a static is transparent to the mouse, and the balloon would never see the
    // pointer over it.
    HWND info = AddLabel(gui_ids::Label13, Caption(WindowWords::InfoLabel), 30, 318, SS_NOTIFY);
    SendMessageW(info, WM_SETFONT, reinterpret_cast<WPARAM>(underlinedFont_.get()), FALSE);
    // Fitted again after the switch to the underlined font, because its size can differ from the
    // plain font.
    FitLabelToText(info);
    // Words, not Say: the balloon's % signs are the template's placeholders, not gaps.
    AddInfoBalloon(info, Wide(std::string(Words(WindowWords::TemplatePlaceholders))));

    AddControl(gui_ids::GroupBox4, WC_BUTTONW, Caption(WindowWords::WatchGroup), group, 8, 351, 424,
               89);
    AddLabel(gui_ids::Label10, Label(WindowWords::FieldPath), 26, 375);
    AddControl(gui_ids::PathEdt, WC_EDITW, L"", edit, 58, 371, 343, 21, WS_EX_CLIENTEDGE);
    // A flat tool button that never takes the focus: a clickable static.
    AddControl(gui_ids::SpeedButton1, WC_STATICW, Caption(WindowWords::FolderButton),
               SS_NOTIFY | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 401, 370, 23, 22);
    AddLabel(gui_ids::Label11, Caption(WindowWords::IntervalBefore), 26, 407);
    HWND spin =
        AddControl(gui_ids::TimerSpin, WC_EDITW, L"10", edit, 107, 404, 62, 22, WS_EX_CLIENTEDGE);
    SetWindowSubclass(spin, FilteredEditProc, TimerSpinSubclass, 0);
    HWND spinButtons =
        AddControl(gui_ids::TimerSpinButtons, UPDOWN_CLASSW, L"",
                   UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0);
    // The buttons may rewrite the number box's text here; that is no edit, and the settings
    // file is not even known before the window is created.
    settingControl_ = true;
    SendMessageW(spinButtons, UDM_SETBUDDY, reinterpret_cast<WPARAM>(spin), 0);
    SendMessageW(spinButtons, UDM_SETRANGE32, static_cast<WPARAM>(INT_MIN + 1), INT_MAX);
    // Position 10 matches the box's starting text "10".
    SendMessageW(spinButtons, UDM_SETPOS32, 0, 10);
    settingControl_ = false;
    AddLabel(gui_ids::Label12, Caption(WindowWords::IntervalAfter), 175, 407);

    AddControl(gui_ids::Button1, WC_BUTTONW, Caption(WindowWords::SaveButton),
               WS_TABSTOP | BS_PUSHBUTTON, 346, 446, 86, 32);
    AddControl(gui_ids::Button2, WC_BUTTONW, Caption(WindowWords::CancelButton),
               WS_TABSTOP | BS_PUSHBUTTON, 346, 484, 86, 25);

    // A group box without caption; PaintServicePanel fills its inside white, and OnControlColor
    // gives the controls on it a white background.
    AddControl(gui_ids::GroupBox1, WC_BUTTONW, L"", group, 8, 454, 257, 55);
    AddLabel(gui_ids::Label3, Label(WindowWords::FieldStatus), 24, 462);
    AddLabel(gui_ids::ServiceStatusLbl, Caption(WindowWords::StatusNotYetRead), 65, 462);
    HWND action = AddControl(gui_ids::ServiceActionCB, WC_COMBOBOXW, L"", list, 24, 478, 129, 200);
    for (const WindowWords item : ServiceActionListItems)
        SendMessageW(action, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Caption(item).c_str()));
    SendMessageW(action, CB_SETCURSEL, 0, 0);
    AddControl(gui_ids::Button3, WC_BUTTONW, Caption(WindowWords::ExecuteButton),
               WS_TABSTOP | BS_PUSHBUTTON, 172, 476, 75, 25);
}

HWND MainWindow::AddControl(int id, const wchar_t* className, const std::wstring& text, DWORD style,
                            int left, int top, int width, int height, DWORD exStyle) {
    // A child window takes its control id through the HMENU parameter; every control then gets
    // font_.
    HWND control = CreateWindowExW(
        exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, left, top, width, height,
        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return control;
}

HWND MainWindow::AddLabel(int id, const std::wstring& text, int left, int top, DWORD style) {
    // Created 1 × 1 and then sized to its text in the current font.
    HWND label = AddControl(id, WC_STATICW, text, SS_LEFT | SS_NOPREFIX | style, left, top, 1, 1);
    FitLabelToText(label);
    return label;
}

void MainWindow::AddInfoBalloon(HWND label, const std::wstring& text) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_BALLOON | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               instance_, nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the label's handle. TTF_SUBCLASS lets the tooltip watch the label's
    // mouse messages itself, so nothing has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());  // the tooltip keeps a copy
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Without a maximum width a tooltip ignores line breaks and shows one long line.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
    // The balloon appears 50 ms after the pointer rests on the label and hides after 5 seconds.
    SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, 50);
    SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 5000);
}

SIZE MainWindow::TextExtent(HWND control, const std::wstring& text) const {
    HDC dc = GetDC(control);
    // Measures with the control's own font and falls back to font_ when the control reports none.
    // The old font is put back before the DC is released.
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ previous = SelectObject(dc, font ? font : font_.get());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size;
}

void MainWindow::FitLabelToText(HWND label) const {
    // GetTextExtentPoint32W measures a single line, so the label becomes exactly as wide and tall
    // as one line of its text.
    const SIZE size = TextExtent(label, WindowText(label));
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
}

void MainWindow::WidenDropDownToItems(HWND list) const {
    // The closed list keeps its place in the layout; only the open list grows to show whole
    // captions.
    LONG widest = 0;
    const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        const auto length = SendMessageW(list, CB_GETLBTEXTLEN, item, 0);
        std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(caption.data()));
        caption.resize(static_cast<std::size_t>(length));
        widest = std::max(widest, TextExtent(list, caption).cx);
    }
    RECT frame{};
    GetWindowRect(list, &frame);
    // Two edge widths plus 8 pixels of room. For example, with a widest caption of 120 pixels and
    // edges of 2, the list opens max(132, 90) = 132 pixels wide and never narrower than the closed
    // box.
    const LONG margins = 2 * GetSystemMetrics(SM_CXEDGE) + 8;
    SendMessageW(list, CB_SETDROPPEDWIDTH,
                 static_cast<WPARAM>(std::max(widest + margins, frame.right - frame.left)), 0);
}

HWND MainWindow::Control(FormControl control) const {
    return GetDlgItem(window_, ControlId(control));
}

// Every TForm1 handler runs through RunGuarded with this window as the FormView.
void MainWindow::Guard(void (TForm1::*handler)()) {
    RunGuarded(*this, [&] { (form_.*handler)(); });
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is not the first message a window receives; messages before it find no pointer
    // and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        reinterpret_cast<MainWindow*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == StatusTimer)
                Guard(&TForm1::Timer1Timer);
            return 0;
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // TLSCB is the only owner-drawn control; other WM_DRAWITEM messages go to the default
            // handling.
            if (item->CtlType == ODT_COMBOBOX && item->CtlID == gui_ids::TLSCB) {
                DrawTlsItem(*item);
                return TRUE;
            }
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // WM_CTLCOLORBTN is included so that Button3 and the group box get the white panel
            // background.
            return OnControlColor(message, reinterpret_cast<HDC>(wParam),
                                  reinterpret_cast<HWND>(lParam));
        case WM_ERASEBKGND: {
            // The default erase paints the button-face background first, and the white panel is
            // painted over it.
            LRESULT erased = DefWindowProcW(window_, message, wParam, lParam);
            PaintServicePanel(reinterpret_cast<HDC>(wParam));
            return erased;
        }
        case WM_CLOSE:
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            KillTimer(window_, StatusTimer);
            // Window properties must be removed before the window is destroyed, so each one set by
            // SetShield and SetStatusLabelStyle is cleared here.
            RemovePropW(Control(FormControl::Button1), gui_ids::ShieldProperty);
            RemovePropW(Control(FormControl::Button3), gui_ids::ShieldProperty);
            RemovePropW(Control(FormControl::ServiceStatusLbl), gui_ids::StatusStyleProperty);
            // The quit message ends the loop in Run.
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // After this the destructor skips DestroyWindow, and Control returns no handle.
            window_ = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::OnCommand(int id, int code) {
    // Any listed edit runs FromEdtChange, unless the change comes from the code's own write while
    // settingControl_ is raised.
    if (code == EN_CHANGE && IsChangeCheckedEdit(id)) {
        if (!settingControl_)
            Guard(&TForm1::FromEdtChange);
        return;
    }
    if (code == CBN_SELCHANGE) {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so only a choice made by the user reaches these
        // handlers; SetPosition needs no flag for that reason.
        if (id == gui_ids::TLSCB)
            Guard(&TForm1::TLSCBChange);
        else if (id == gui_ids::ServiceActionCB)
            Guard(&TForm1::ServiceActionCBChange);
        return;
    }
    if (code != BN_CLICKED)  // also STN_CLICKED, which has the same value
        return;
    switch (id) {
        case gui_ids::DebugCB:
            Guard(&TForm1::DebugCBClick);
            break;
        case gui_ids::Button1:
            Guard(&TForm1::Button1Click);
            break;
        case gui_ids::Button2:
            Guard(&TForm1::Button2Click);
            break;
        case gui_ids::Button3:
            Guard(&TForm1::Button3Click);
            break;
        case gui_ids::Button4: {
            // The wait cursor shows while the test mail is sent, and the previous cursor is
            // restored afterwards.
            HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            Guard(&TForm1::Button4Click);
            SetCursor(previous);
            break;
        }
        case gui_ids::SpeedButton1:
            Guard(&TForm1::SpeedButton1Click);
            break;
        default:
            break;
    }
}

LRESULT MainWindow::OnControlColor(UINT message, HDC dc, HWND control) {
    // Label13 gets blue text on the button-face colour. The status label gets red text for the
    // Alert style and black otherwise, on white. The panel's other controls get white.
    int id = GetDlgCtrlID(control);
    auto white = reinterpret_cast<LRESULT>(panelBrush_.get());
    switch (id) {
        case gui_ids::Label13:
            SetTextColor(dc, InfoBlue);
            SetBkMode(dc, TRANSPARENT);
            // A system colour brush is shared and must not be deleted, which suits a brush
            // returned from a colour message.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case gui_ids::ServiceStatusLbl:
            SetTextColor(dc, statusStyle_ == StatusLabelStyle::Alert ? AlertRed : PlainBlack);
            SetBkColor(dc, RGB(255, 255, 255));
            return white;
        case gui_ids::Label3:
        case gui_ids::GroupBox1:
        case gui_ids::Button3:
            SetBkColor(dc, RGB(255, 255, 255));
            return white;
        default:
            return DefWindowProcW(window_, message, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(control));
    }
}

void MainWindow::DrawTlsItem(const DRAWITEMSTRUCT& item) const {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // itemID is -1 when there is nothing to draw, as for an empty selection. The index is also
    // checked against the list size before both caption arrays are read.
    if (item.itemID != static_cast<UINT>(-1) && item.itemID < TlsListItems.size()) {
        // ODS_COMBOBOXEDIT marks the drawing of the closed box. For example, entry 2 shows
        // TlsShortItems[2] while closed and TlsListItems[2] in the open list.
        const bool closed = (item.itemState & ODS_COMBOBOXEDIT) != 0;
        const std::wstring caption =
            Caption(closed ? TlsShortItems[item.itemID] : TlsListItems[item.itemID]);
        HGDIOBJ previous = SelectObject(item.hDC, font_.get());
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                           : selected ? COLOR_HIGHLIGHTTEXT
                                                      : COLOR_WINDOWTEXT));
        RECT text = item.rcItem;
        text.left += ItemTextMargin;
        DrawTextW(item.hDC, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(item.hDC, previous);
    }
    // The focus frame is skipped when the system hides keyboard cues.
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
        DrawFocusRect(item.hDC, &item.rcItem);
}

// The service panel's white inside; the group box itself draws only its frame.
void MainWindow::PaintServicePanel(HDC dc) const {
    // WM_ERASEBKGND can arrive before the controls exist, and then there is nothing to paint.
    HWND panel = GetDlgItem(window_, gui_ids::GroupBox1);
    if (!panel)
        return;
    RECT area;
    GetWindowRect(panel, &area);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&area), 2);
    // Worked through for the box at 8, 454, size 257 × 55: the rectangle 8,454–265,509 shrinks to
    // 10,456–263,507, and the top then moves to 462.
    InflateRect(&area, -2, -2);
    area.top += 6;  // below the frame line of a group box without caption
    FillRect(dc, &area, static_cast<HBRUSH>(panelBrush_.get()));
}

std::string MainWindow::Text(FormControl control) const {
    return Narrow(WindowText(Control(control)));
}

void MainWindow::SetText(FormControl control, const std::string& text) {
    HWND target = Control(control);
    // The flag is raised around the write so that the EN_CHANGE it causes is not taken as a user
    // edit.
    settingControl_ = true;
    SetWindowTextW(target, Wide(text).c_str());
    settingControl_ = false;
    // The status label is refitted because its text length changes.
    if (control == FormControl::ServiceStatusLbl)
        FitLabelToText(target);
}

bool MainWindow::Checked(FormControl control) const {
    return SendMessageW(Control(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetChecked(FormControl control, bool checked) {
    settingControl_ = true;
    // BM_SETCHECK raises no BN_CLICKED, so any handler that should follow is left for TForm1 to
    // run.
    SendMessageW(Control(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    settingControl_ = false;
}

int MainWindow::Position(FormControl control) const {
    // CB_ERR, which is -1, when nothing is selected.
    return static_cast<int>(SendMessageW(Control(control), CB_GETCURSEL, 0, 0));
}

void MainWindow::SetPosition(FormControl control, int position) {
    SendMessageW(Control(control), CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

void MainWindow::SetShield(FormControl button, bool on) {
    HWND target = Control(button);
    // The property mirrors the shield for outside readers: it holds 1 while the shield shows and
    // is absent otherwise.
    SendMessageW(target, BCM_SETSHIELD, 0, on ? TRUE : FALSE);
    if (on)
        SetPropW(target, gui_ids::ShieldProperty, reinterpret_cast<HANDLE>(1));
    else
        RemovePropW(target, gui_ids::ShieldProperty);
}

void MainWindow::SetStatusLabelStyle(StatusLabelStyle style) {
    statusStyle_ = style;
    HWND label = Control(FormControl::ServiceStatusLbl);
    // The Alert style uses bold and the other styles the plain font; OnControlColor picks the
    // matching text colour.
    HGDIOBJ font = style == StatusLabelStyle::Alert ? boldFont_.get() : font_.get();
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The property stores the style's value plus one, so an absent property, which reads as null,
    // means that no style was ever set.
    SetPropW(label, gui_ids::StatusStyleProperty,
             reinterpret_cast<HANDLE>(static_cast<INT_PTR>(style) + 1));
    // Refitted because bold text is wider, then repainted so that the new colour shows at once.
    FitLabelToText(label);
    InvalidateRect(label, nullptr, TRUE);
}

void MainWindow::ShowMessageBox(const std::string& caption, const std::string& text,
                                MessageBoxIcon icon) {
    UINT type = MB_OK | (icon == MessageBoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
    MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(), type);
}

bool MainWindow::AskYesNo(const std::string& caption, const std::string& text,
                          DefaultAnswer defaultAnswer) {
    // The button-renaming hook lives only for the duration of this box.
    ButtonRenaming renaming;
    // A default of Yes gives a question icon with the first button as default. A default of No
    // gives a warning icon with No as the default button.
    const UINT type = defaultAnswer == DefaultAnswer::Yes ? MB_ICONQUESTION | MB_DEFBUTTON1
                                                          : MB_ICONWARNING | MB_DEFBUTTON2;
    int answer = MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(), MB_YESNO | type);
    return answer == IDYES;
}

std::optional<std::string> MainWindow::BrowseForFolder(const std::string& title,
                                                       const std::string& startFolder) {
    std::wstring wideTitle = Wide(title);
    std::wstring start = Wide(startFolder);
    BROWSEINFOW browse{};
    browse.hwndOwner = window_;
    browse.lpszTitle = wideTitle.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    browse.lpfn = SelectStartFolder;
    browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
    // The unique_ptr frees the chosen ID list on every return path.
    std::unique_ptr<ITEMIDLIST, ItemListDeleter> chosen(SHBrowseForFolderW(&browse));
    // No path is returned when the user cancels the dialog, or when the choice is not a
    // file-system folder.
    if (!chosen)
        return std::nullopt;
    // 32768 characters cover the longest extended-length path.
    std::vector<wchar_t> path(32768, L'\0');
    if (!SHGetPathFromIDListEx(chosen.get(), path.data(), static_cast<DWORD>(path.size()), 0))
        return std::nullopt;
    return Narrow(path.data());
}

void MainWindow::ShellOpen(const std::string& file, const std::string& parameters,
                           const std::string& workingFolder) {
    std::wstring wideFile = Wide(file), wideParameters = Wide(parameters),
                 wideFolder = Wide(workingFolder);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    // No error box from the shell: a missing or broken splash must not disturb the window.
    execute.fMask = SEE_MASK_FLAG_NO_UI;
    execute.hwnd = window_;
    execute.lpVerb = L"open";
    execute.lpFile = wideFile.c_str();
    execute.lpParameters = wideParameters.c_str();
    execute.lpDirectory = wideFolder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    // The result is not checked; with SEE_MASK_FLAG_NO_UI a failure passes without a message.
    ShellExecuteExW(&execute);
}

void MainWindow::Close() {
    // Posted, so that the handler that asked for it ends before the window goes.
    PostMessageW(window_, WM_CLOSE, 0, 0);
}
