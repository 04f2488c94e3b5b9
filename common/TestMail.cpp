#include "TestMail.h"

#include <string_view>
#include <vector>

#include "mail/LoginRemedy.h"
#include "mail/SendOneMail.h"
#include "mail/TestMailBody.h"
#include "platform/computer_name.h"
#include "texts/mail_words.h"

namespace {

// Skips 1 to 3 digits at `at`; false when there are none or more than three.
bool SkipDigits(std::string_view text, std::size_t& at) {
    std::size_t begin = at;
    while (at < text.size() && at - begin < 4 && text[at] >= '0' && text[at] <= '9')
        ++at;
    return at > begin && at - begin <= 3;
}

// Drops an enhanced status code ("2.0.0 ", class 2, 4 or 5) from the start of a reply line.
std::string_view WithoutEnhancedStatusCode(std::string_view line) {
    if (line.size() < 5 || (line[0] != '2' && line[0] != '4' && line[0] != '5') || line[1] != '.')
        return line;
    std::size_t at = 2;
    if (!SkipDigits(line, at) || at >= line.size() || line[at] != '.')
        return line;
    ++at;
    if (!SkipDigits(line, at))
        return line;
    if (at == line.size())
        return line.substr(at);
    return line[at] == ' ' ? line.substr(at + 1) : line;
}

}  // namespace

void SendTestMail(const MailSettings& mail, const SmtpEvents& events,
                  const std::function<void(const SmtpReply& reply)>& showReply) {
    const SmtpSettings settings = SmtpSettingsOf(mail);
    MailMessage message = MailMessageOf(mail);
    message.subject = FormatTestMailSubject(mail.subject, platform::ComputerName());

    // A test mail to a list is sent to find out which addresses work: the refused ones belong
    // in the answer the user reads, not only in the debug log.
    std::vector<std::string> notes;
    SmtpEvents collecting = events;
    collecting.onFailedRecipient = [&](const std::string& address, const SmtpReply& reply) {
        notes.push_back(RefusedRecipientText(address, reply));
        if (events.onFailedRecipient)
            events.onFailedRecipient(address, reply);
    };
    // The test is where a login sent in clear is noticed before it becomes the habit.
    collecting.onCleartextLogin = [&](const std::string& mechanism, const std::string& host) {
        notes.push_back(CleartextLoginText(mechanism, host));
        if (events.onCleartextLogin)
            events.onCleartextLogin(mechanism, host);
    };
    SmtpClient client(collecting);
    SendOneMail(client, settings, message, [&](const SmtpReply& reply) {
        SmtpReply shown = reply;
        shown.lines.insert(shown.lines.end(), notes.begin(), notes.end());
        shown.lines.insert(shown.lines.end(), mail.leftOutRecipients.begin(),
                           mail.leftOutRecipients.end());
        showReply(shown);
    });
}

std::string TestMailResultText(const SmtpReply& reply) {
    std::string text;
    for (const std::string& line : reply.lines) {
        text += WithoutEnhancedStatusCode(line);
        text += "\r\n";
    }
    return text + "\n" + Say(MailWords::ReplyCode, std::to_string(reply.code));
}
