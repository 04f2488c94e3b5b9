// The body template follows the rules of Delphi's Format() with the watched folder as its one
// string argument, so that templates written for the original program keep their meaning:
//   "%" [index ":"] ["-"] [width] ["." precision] type
// Width and precision count UTF-16 code units, as there.
// "%c" is ours: that type needs a number there, so no template that worked can hold it.
#include "mail/MailTemplate.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/text.h"
#include "texts/mail_words.h"

namespace {

constexpr std::size_t NumberLimit = 0x7FFFFFFF;  // Delphi's numbers in a format are Integers

[[noreturn]] void ThrowInvalid(const std::string& templateText) {
    throw FormatError(Say(MailWords::TemplateInvalid, templateText));
}

[[noreturn]] void ThrowArgumentMissing(const std::string& templateText) {
    throw FormatError(Say(MailWords::TemplateArgumentMissing, templateText));
}

class DirectiveReader {
  public:
    DirectiveReader(const std::u16string& text, std::size_t pos, const std::string& templateText)
        : text_(text), pos_(pos), templateText_(templateText) {}

    std::size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ >= text_.size(); }
    char16_t Peek() const { return AtEnd() ? u'\0' : text_[pos_]; }
    bool Accept(char16_t c) {
        if (Peek() != c)
            return false;
        ++pos_;
        return true;
    }

    // Digits, or '*' (a number taken from the argument list: the one argument is a text, so
    // that can never work); nullopt when neither is there.
    std::optional<std::size_t> ReadNumber() {
        if (Accept(u'*'))
            ThrowInvalid(templateText_);
        if (Peek() < u'0' || Peek() > u'9')
            return std::nullopt;
        std::size_t value = 0;
        while (Peek() >= u'0' && Peek() <= u'9') {
            value = value * 10 + static_cast<std::size_t>(text_[pos_++] - u'0');
            if (value > NumberLimit)
                ThrowInvalid(templateText_);
        }
        return value;
    }

  private:
    const std::u16string& text_;
    std::size_t pos_;
    const std::string& templateText_;
};

std::u16string Justify(std::u16string value, std::optional<std::size_t> width, bool leftAligned,
                       std::optional<std::size_t> precision) {
    if (precision && value.size() > *precision) {
        value.resize(*precision);
        // Half a surrogate pair is no character: cut before the pair instead.
        if (!value.empty() && value.back() >= 0xD800 && value.back() <= 0xDBFF)
            value.pop_back();
    }
    if (width && value.size() < *width) {
        const std::u16string padding(*width - value.size(), u' ');
        value = leftAligned ? value + padding : padding + value;
    }
    return value;
}

// The body grows up to MaxBodyBytes of UTF-8 and no further, whatever the template repeats:
// a mail server refuses a mail that is too large, and the change would then be sent again and
// again. The rest of the template is still read, so that a format error in it is not missed.
class BoundedBody {
  public:
    void Append(std::u16string_view piece) {
        for (std::size_t i = 0; i < piece.size() && !cut_; ++i) {
            const char16_t c = piece[i];
            const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < piece.size() &&
                              piece[i + 1] >= 0xDC00 && piece[i + 1] <= 0xDFFF;
            const std::size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
            if (bytes_ + bytes > MaxBodyBytes) {
                cut_ = true;
                break;
            }
            text_ += c;
            if (pair)
                text_ += piece[++i];
            bytes_ += bytes;
        }
    }
    std::string Utf8() const {
        return platform::Utf16ToUtf8(text_) +
               (cut_ ? std::string(Words(MailWords::BodyCut)) : std::string());
    }

  private:
    std::u16string text_;
    std::size_t bytes_ = 0;
    bool cut_ = false;
};

}  // namespace

std::string FormatMailBody(const std::string& templateText, const std::string& folder,
                           const std::string& changeList, const std::string& hostName) {
    const std::u16string text = platform::Utf8ToUtf16(templateText);
    const std::u16string argument = platform::Utf8ToUtf16(folder);
    const std::u16string changes = platform::Utf8ToUtf16(changeList);
    const std::u16string host = platform::Utf8ToUtf16(hostName);
    BoundedBody body;
    std::size_t nextArgument = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != u'%') {
            const std::size_t end = std::min(text.find(u'%', pos), text.size());
            body.Append(std::u16string_view(text).substr(pos, end - pos));
            pos = end;
            continue;
        }
        DirectiveReader reader(text, pos + 1, templateText);
        if (reader.AtEnd())
            ThrowInvalid(templateText);
        if (reader.Accept(u'%')) {
            body.Append(u"%");
            pos = reader.Position();
            continue;
        }
        // Bare only: an index, width or precision with them stays the format error it always was.
        if (reader.Accept(u'c') || reader.Accept(u'C')) {
            body.Append(changes);
            pos = reader.Position();
            continue;
        }
        if (reader.Accept(u'h') || reader.Accept(u'H')) {
            body.Append(host);
            pos = reader.Position();
            continue;
        }
        std::optional<std::size_t> width = reader.ReadNumber();
        if (width && reader.Accept(u':')) {  // it was the argument index
            nextArgument = *width;
            width.reset();
        }
        const bool leftAligned = reader.Accept(u'-');
        if (!width)
            width = reader.ReadNumber();
        std::optional<std::size_t> precision;
        if (reader.Accept(u'.'))
            precision = reader.ReadNumber().value_or(0);
        if (width.value_or(0) > MaxFieldWidth || precision.value_or(0) > MaxFieldWidth)
            ThrowInvalid(templateText);
        if (reader.AtEnd())
            ThrowInvalid(templateText);
        const char16_t type = reader.Peek();
        if (type != u's' && type != u'S') {
            if (nextArgument > 0)
                ThrowArgumentMissing(templateText);
            ThrowInvalid(templateText);  // d u e f g n m p x need a number; anything else is none
        }
        if (nextArgument > 0)
            ThrowArgumentMissing(templateText);
        body.Append(Justify(argument, width, leftAligned, precision));
        ++nextArgument;
        pos = reader.Position() + 1;
    }
    return body.Utf8();
}

std::string FormatMailSubject(const std::string& subject, const std::string& hostName) {
    std::string result;
    for (std::size_t pos = 0; pos < subject.size(); ++pos) {
        const char next = pos + 1 < subject.size() ? subject[pos + 1] : '\0';
        if (subject[pos] == '%' && (next == 'h' || next == 'H')) {
            result += hostName;
            ++pos;
        } else if (subject[pos] == '%' && next == '%') {
            result += '%';
            ++pos;
        } else {
            result += subject[pos];
        }
    }
    return result;
}
