// Server text as every message shows it.
#include <gtest/gtest.h>

#include <string>

#include "MailTestSupport.h"
#include "mail/SmtpClient.h"

namespace {

TEST(ServerTextFilterTest, MasksTheLoginEscapesControlsAndBoundsTheText) {
    const ServerTextFilter filter({"quarvis", "Gehe1m!"});
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"5.7.8 Authentication failed", "5.7.8 Authentication failed"},
        // The forms AUTH LOGIN sends, echoed back, and the clear ones.
        {"unknown command R2VoZTFtIQ== and cXVhcnZpcw==", "unknown command *** and ***"},
        {"user quarvis password Gehe1m!", "user *** password ***"},
        {"\x1B[2J\x1B[1;1Hbell\x07 bare\rcr del\x7F",
         "\\x1B[2J\\x1B[1;1Hbell\\x07 bare\\rcr del\\x7F"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"bidi \xE2\x80\xAEtxt.exe", "bidi \\u{202E}txt.exe"},
        {"not utf-8 \xFF", "not utf-8 \\xFF"},
        {"Grüße", "Grüße"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter.Printable(c.text), c.shown) << c.text;
    }
    // A 10000-byte input comes back as at most 500 bytes ending in a marker. The marker's 11
    // characters take 12 bytes, because ü is two bytes in UTF-8.
    const std::string shown = filter.Printable(std::string(10000, 'A'));
    EXPECT_LE(shown.size(), 500u);
    EXPECT_EQ(shown.substr(shown.size() - 12), "...gekürzt]") << shown;
    // A cut never splits an escape or a character.
    const std::string escapes = filter.Printable(std::string(1000, '\x1B'));
    // Each ESC byte becomes the four bytes \x1B, so the four bytes just before the marker must
    // form one whole escape.
    EXPECT_EQ(escapes.substr(escapes.find(" [...") - 4, 4), "\\x1B");
    std::string manyUmlauts;
    for (int i = 0; i < 1000; ++i) {
        manyUmlauts += "ü";
    }
    const std::string umlauts = filter.Printable(manyUmlauts);
    // Each ü is two bytes, so the marker starts at an even offset only if no character was split.
    EXPECT_EQ(umlauts.find(" [...") % 2, 0u) << umlauts;
}

// A reply of 10000 lines keeps its code and is cut to at most 10 lines, the last of which notes
// the cut. Each line is filtered too, so the error built from the result stays within 600 bytes.
TEST(ServerTextFilterTest, ReplyKeepsItsCodeAndABoundedNumberOfLines) {
    const ServerTextFilter filter({"quarvis", "Gehe1m!"});
    SmtpReply reply{554, std::vector<std::string>(10000, "Zeile")};
    reply.lines[0] = "R2VoZTFtIQ==";
    const SmtpReply shown = filter.Printable(reply);
    EXPECT_EQ(shown.code, 554);
    EXPECT_EQ(shown.lines.front(), "***");
    EXPECT_LE(shown.lines.size(), 10u);
    EXPECT_NE(shown.lines.back().find("gekürzt"), std::string::npos);
    EXPECT_LE(std::string(SmtpReplyError(shown).what()).size(), 600u);
}

}  // namespace
