/*
 * Builds the advice sentences shown after a refused login or send from the server's reply, the
 * mechanism tried and the mechanisms the EHLO reply offered. LoginRemedy matches reply codes and
 * enhanced status codes through HasEnhancedStatus. The other texts name the offered mechanisms
 * through OfferedText.
 */
#include "mail/LoginRemedy.h"

#include <algorithm>

#include "texts/login_words.h"

namespace {

std::string OfferedText(const std::vector<std::string>& offered) {
    if (offered.empty()) {
        // An empty offer list is named by the NoneOffered words instead of leaving a gap in the
        // sentence.
        return std::string(Words(LoginWords::NoneOffered));
    }
    std::string text;
    // Joins with single blanks: {"PLAIN", "LOGIN"} gives "PLAIN LOGIN".
    for (const std::string& mechanism : offered) {
        if (!text.empty()) {
            text += ' ';
        }
        text += mechanism;
    }
    return text;
}

bool Offers(const std::vector<std::string>& offered, std::string_view mechanism) {
    return std::find(offered.begin(), offered.end(), mechanism) != offered.end();
}

}  // namespace

bool HasEnhancedStatus(const SmtpReply& reply, std::string_view code) {
    if (reply.lines.empty()) {
        return false;
    }
    const std::string& line = reply.lines.front();
    // The code must be followed by a blank or end the line, so "5.7.3" does not match a line that
    // starts "5.7.39"; only the first line of the reply is looked at.
    return line.compare(0, code.size(), code) == 0 &&
           (line.size() == code.size() || line[code.size()] == ' ');
}

std::string LoginRemedy(const SmtpReply& reply, std::string_view mechanism,
                        const std::vector<std::string>& offered) {
    const bool password = mechanism == "LOGIN" || mechanism == "PLAIN";
    // Microsoft 365 with basic authentication off: 5.7.139; older tenants say 5.7.3.
    if (password && reply.code == 535 && Offers(offered, "XOAUTH2") &&
        (HasEnhancedStatus(reply, "5.7.139") || HasEnhancedStatus(reply, "5.7.3"))) {
        return std::string(Words(LoginWords::BasicAuthOff));
    }
    // Google with 2-step verification: the account password is never taken for SMTP.
    if (password && reply.code == 534 && HasEnhancedStatus(reply, "5.7.9")) {
        return std::string(Words(LoginWords::AppPasswordNeeded));
    }
    // Any 535 to a token login counts as a refused token, whatever enhanced code comes with it.
    if (mechanism == "XOAUTH2" && reply.code == 535) {
        return std::string(Words(LoginWords::TokenRefused));
    }
    return {};
}

std::string NoUsableMechanismRemedy(const std::vector<std::string>& offered, bool startTlsOffered) {
    std::string text = Say(LoginWords::NoUsableMechanism, OfferedText(offered));
    if (startTlsOffered) {
        text += " ";
        text += Words(LoginWords::StartTlsFirst);
    }
    return text;
}

std::string NoXoauth2Text(const std::vector<std::string>& offered) {
    return Say(LoginWords::NoXoauth2, OfferedText(offered));
}

std::string CleartextLoginText(std::string_view mechanism, const std::string& host) {
    const bool token = mechanism == "XOAUTH2";
    // Only XOAUTH2 counts as a token; every other mechanism gets the password text.
    return Say(token ? LoginWords::CleartextToken : LoginWords::CleartextPassword, mechanism, host);
}
