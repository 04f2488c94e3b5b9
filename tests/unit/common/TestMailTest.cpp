// The test mail's result text (the sending itself runs against a real server in tests/e2e).
#include <gtest/gtest.h>

#include "TestMail.h"

namespace {

TEST(TestMailResult, ReplyLinesLoseCodeAndEnhancedStatusAndEndWithTheCode) {
    struct Case {
        SmtpReply reply;
        const char* shown;
    };
    const Case cases[] = {
        {{250, {"2.0.0 Ok: queued"}}, "Ok: queued\r\n\n(Code: 250)"},
        {{250, {"Ok"}}, "Ok\r\n\n(Code: 250)"},
        {{250, {"2.6.0 <id@host> accepted", "4.4.4 x"}},
         "<id@host> accepted\r\nx\r\n\n(Code: 250)"},
        {{250, {"2.0 not an enhanced code", "12.0.0 neither", "2.0.0"}},
         "2.0 not an enhanced code\r\n12.0.0 neither\r\n\r\n\n(Code: 250)"},
        {{250, {}}, "\n(Code: 250)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestMailResultText(c.reply), c.shown);
}

}  // namespace
