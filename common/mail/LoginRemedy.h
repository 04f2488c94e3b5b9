// The one sentence added to a refused login or a refused send when the server's reply tells
// why, saying what the administrator can do about it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/SmtpReply.h"

// After a refused AUTH of mechanism ("LOGIN", "PLAIN", "XOAUTH2"); offered are the mechanisms
// of the EHLO reply. Empty when the reply says nothing that one could act on.
std::string LoginRemedy(const SmtpReply& reply, std::string_view mechanism,
                        const std::vector<std::string>& offered);

// A send without login that the server refused with 530 although a user name is set: the server
// offers no mechanism that the client speaks. startTlsOffered: it offers STARTTLS on a
// connection that is not encrypted (many servers offer AUTH only after it).
std::string NoUsableMechanismRemedy(const std::vector<std::string>& offered, bool startTlsOffered);

// With Auth=OAuth2, when the server does not offer XOAUTH2: never a send without login then.
std::string NoXoauth2Text(const std::vector<std::string>& offered);

// Whether the reply's first line starts with the enhanced status code (RFC 3463) code.
bool HasEnhancedStatus(const SmtpReply& reply, std::string_view code);
