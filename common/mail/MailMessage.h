// The one plain-text message a mail carries, as the settings give it.
#pragma once

#include <string>

struct MailMessage {
    std::string from;  // "addr" or "Name <addr>"
    std::string to;    // one or more of those, separated by "," or ";"
    std::string subject;
    std::string body;  // lines separated by CR LF, LF or CR
};
