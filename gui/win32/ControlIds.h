// Control IDs of the settings window and the window properties that expose state which Win32
// offers no message to read back. Plain constants, so that test drivers can include it too.
#pragma once

namespace gui_ids {

// The top-level window: class name and caption.
inline constexpr wchar_t WindowClass[] = L"TForm1";
inline constexpr wchar_t WindowCaption[] = L"QuarvisService GUI";

enum : int {
    DebugCB = 100,
    GroupBox2,
    Label1,
    FromEdt,
    Label5,
    ToEdt,
    Label2,
    SMTPEdt,
    Label6,
    PortEdt,
    Label14,
    TLSCB,
    Label4,
    UserEdt,
    Label7,
    PassEdt,
    PassCB,
    Button4,
    GroupBox3,
    Label8,
    SubjectEdt,
    Label9,
    MsgEdt,
    Label13,
    GroupBox4,
    Label10,
    PathEdt,
    SpeedButton1,
    Label11,
    TimerSpin,
    TimerSpinButtons,
    Label12,
    Button1,
    Button2,
    GroupBox1,
    Label3,
    ServiceStatusLbl,
    ServiceActionCB,
    Button3,
};

// BCM_SETSHIELD has no reading counterpart on every Windows version, so Button1 and Button3
// carry their marker state in this property as well: present (value 1) while the shield shows.
inline constexpr wchar_t ShieldProperty[] = L"Quarvis.Shield";
// ServiceStatusLbl's look: 1 the window's plain font, 2 black regular, 3 red bold.
inline constexpr wchar_t StatusStyleProperty[] = L"Quarvis.StatusStyle";

}  // namespace gui_ids
