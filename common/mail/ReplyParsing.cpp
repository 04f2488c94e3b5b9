/*
 * Takes SMTP replies off the front of a receive buffer and turns a reply into error text.
 * TakeReply checks each complete line for three digits followed by nothing, a blank or a hyphen.
 * It keeps the text after the fourth character and stops at the first line without a hyphen. Only
 * then does it erase the bytes it used, so an incomplete reply leaves the buffer as it was for a
 * later retry.
 */
#include "mail/ReplyParsing.h"

#include <string_view>

#include "mail/SmtpError.h"
#include "texts/mail_words.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string SmtpReply::Text() const {
    std::string text;
    for (const auto& line : lines) {
        // Compares addresses, so only the first line goes without a leading CR LF, even when later
        // lines hold the same text.
        if (&line != &lines.front()) {
            text += "\r\n";
        }
        text += line;
    }
    return text;
}

namespace {

std::string ReplyErrorText(const SmtpReply& reply, const std::string& remedy) {
    // E.g. code 550, lines {"No such user"}, remedy "bad" gives "550 No such user\r\nbad".
    std::string text = std::to_string(reply.code);
    if (!reply.Text().empty()) {
        text += ' ';
        text += reply.Text();
    }
    if (!remedy.empty()) {
        text += "\r\n";
        text += remedy;
    }
    return text;
}

}  // namespace

SmtpReplyError::SmtpReplyError(const SmtpReply& reply, const std::string& remedy)
    : std::runtime_error(ReplyErrorText(reply, remedy)), reply_(reply), remedy_(remedy) {}

std::optional<SmtpReply> TakeReply(std::string& received, const ServerTextFilter& filter) {
    SmtpReply reply;
    std::size_t start = 0;
    for (;;) {
        const auto end = received.find('\n', start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        std::string_view line(received.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const bool wellFormed = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) &&
                                IsDigit(line[2]) &&
                                (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!wellFormed) {
            throw SmtpError(Say(MailWords::InvalidReply, filter.Printable(line)));
        }
        // Each line sets the code again, so the last line's code is the one kept.
        reply.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        reply.lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
        start = end + 1;
        // "250-SIZE" continues the reply; "250 OK" or a bare "250" ends it.
        if (line.size() == 3 || line[3] == ' ') {
            received.erase(0, start);
            return reply;
        }
    }
}
