// The programs' words for sending a mail: the SMTP dialogue's progress and failures, the
// addresses, and the mail's own fixed text (the change list's lines, the test mail's marks, the
// mark of a body cut at its limit).
#pragma once

#include <string_view>

#include "texts/say.h"

enum class MailWords {
    // The dialogue's progress, as shown to the window and the debug log.
    Resolving,   // %1 the server
    Connecting,  // %1 server:port
    Connected,
    Disconnecting,
    Disconnected,
    // The dialogue's failures.
    AlreadyConnected,
    NoServer,
    InvalidPort,     // %1 the port
    InvalidTlsMode,  // %1 the position in the list of TLS settings
    NotConnected,
    NoStartTls,
    ReplyTooLong,
    InvalidReply,      // %1 the reply's line, made printable
    ReplyTimeout,      // %1 the milliseconds waited
    DialogueTimeout,   // %1 the server, %2 the seconds the whole dialogue may take
    NeedsSmtpUtf8,     // %1 the field's name
    QuitFailed,        // %1 why the QUIT failed
    RecipientRefused,  // %1 the address, %2 the server's reply: its code and lines
    ReplyCode,         // the server's reply code under its text in the window: %1 the code
    InvalidSystemTime,
    // The mail's fields as the settings window labels them, and what is wrong with them; %1 the
    // field's name.
    SenderField,
    RecipientField,
    SubjectField,
    InvalidAddress,  // %2 the field's text, made printable
    NoAddress,
    LineBreakInField,
    // The body template.
    TemplateInvalid,          // %1 the template
    TemplateArgumentMissing,  // %1 the template
    // The mail's own text.
    BodyCut,            // after a body cut at 1 MiB, on a line of its own
    ServerTextCut,      // after a server's text cut at its limit
    ChangeAdded,        // %1 the file, made printable
    ChangeRemoved,      // %1 the file, made printable
    ChangesNotListed,   // the list's last line: %1 how many changes it leaves out
    TestMailFirstLine,  // %1 the computer's name
    TestMailSubject,    // %1 the subject as a change mail would carry it
    TestMailSampleHeading,
    TestMailSampleAdded,    // %1 the watched folder's prefix, %2 the path separator
    TestMailSampleRemoved,  // %1 the watched folder's prefix
};
std::string_view Words(MailWords id);
