// The settings window's words: its captions, lists, questions and messages.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class WindowWords {
    // Captions of the window's message boxes.
    ErrorCaption,        // the installation message's box
    ConfirmCaption,      // the questions of saving
    InformationCaption,  // the test mail's answer

    // The service states 0 to 7, shown in the status label.
    StateUnknown,
    StateStopped,
    StateStartPending,
    StateStopPending,
    StateRunning,
    StateContinuePending,
    StatePausePending,
    StatePaused,

    // The entries of the TLS list, in list order; the closed list shows the short ones.
    TlsNone,
    TlsFromTheStart,
    TlsStartTlsRequired,
    TlsStartTlsIfOffered,
    TlsFromTheStartShort,
    TlsStartTlsRequiredShort,
    TlsStartTlsIfOfferedShort,  // the brackets say "if at all", as the open list's caption does

    // The entries of the service action list, in list order.
    ActionStart,
    ActionStop,
    ActionRestart,

    // The names of the fields, in messages that name them and (through FieldLabel) their labels.
    FieldFrom,
    FieldTo,
    FieldServer,
    FieldPort,
    FieldTls,
    FieldUsername,
    FieldPassword,
    FieldSubject,
    FieldMessage,
    FieldPath,
    FieldStatus,
    FieldLabel,  // %1 the field's name

    // The other captions of the window's controls.
    DebugBox,
    SettingsGroup,
    PasswordScrambledBox,
    TestMailButton,
    MailTemplateGroup,
    InfoLabel,
    TemplatePlaceholders,  // the info balloon; its % signs are the template's, not gaps: use Words
    WatchGroup,
    FolderButton,
    IntervalBefore,  // the label before the interval box
    IntervalAfter,   // the label after it
    SaveButton,
    CancelButton,
    StatusNotYetRead,
    ExecuteButton,
    YesButton,
    NoButton,
    FolderChooserTitle,

    // Messages and questions.
    InstallationBroken,   // %1 the maker's web address, %2 the maker's e-mail address
    CutValuesShownWhole,  // %1 the longest value the settings file gives back, in characters
    FieldTooLong,         // %1 the field's name, %2 its length in characters
    NotSavedTooLong,  // %1 the FieldTooLong lines, each ended by a line feed; %2 the longest value
    AddressProblemsQuestion,  // %1 the AddressProblem lines, each ended by a line feed
    AddressProblem,           // %1 what is wrong with one address setting
    RestartQuestion,
};
std::string_view Words(WindowWords id);
