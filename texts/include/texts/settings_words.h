// The programs' words for a settings value that cannot be used as it is stored: not a number,
// cut at the length the settings file's reader takes, not an address or a server name.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class SettingsWords {
    NotInteger,                  // %1 the value
    NotBoolean,                  // %1 the value
    PasswordProtectedElsewhere,  // a machine-bound password stored on another computer
    NotPort,                     // %1 the value
    NoTlsSetting,                // the stored TLS position names none of the list
    ScrambleKeyInvalid,          // %1 the installation's value of ScrambleKey
    ReadableByOthers,            // %1 the settings file
    // A value longer than the reader takes: %1 the section, %2 the key, %3 the settings file,
    // %4 the stored length in characters, %5 the most that is read.
    CutValue,
    CutValueOverLimit,  // as CutValue, %4 the longest length that can be told exactly
    // The sentences that say what becomes of a cut value; %1 the CutValue sentence.
    CutValueUnused,           // as an error
    CutValueUnusedProblem,    // as one of a list of problems (a full stop at its end)
    CutNoRecipientBefore,     // the recipients' value, no valid address before its cut
    CutRecipientLost,         // %2 the cut entry, quoted
    CutRecipientAndMoreLost,  // %2 the cut entry, quoted, %3 how many whole ones after it
    WholeRecipientLost,       // %2 the first entry lost, quoted
    WholeRecipientsLost,      // %2 the first entry lost, quoted, %3 how many
    // The address settings.
    RecipientGetsNoMail,  // %1 why the recipients' entry is no mail address
    ServerEmpty,          // the SMTP server field is empty
    ServerInvalid,        // %1 the field's value, quoted
};
std::string_view Words(SettingsWords id);
