// The sentences of the service's life signs: the Heartbeat, MailGap, PingUrl and PingFailUrl
// settings that cannot be used, the pings that fail, and the heartbeat mail.
#pragma once

#include <string_view>

#include "texts/say.h"

enum class LifeSignWords {
    // A span setting that is no span: %1 the key, %2 the value as written.
    HeartbeatNoSpan,  // the heartbeat mail is off
    MailGapNoSpan,    // the least gap between change mails is off
    // A ping setting that is no usable address: %1 the key, %2 why not (one of the Url ids).
    PingUrlRefused,
    UrlHasBlanks,
    UrlNotHttp,
    UrlHasLogin,
    UrlNoHost,

    // A ping that failed: %1 the target (scheme and host), %2 why (the Ping ids below, or the
    // sentence of another error).
    PingFailed,
    PingStatus,  // %1 the HTTP status that is no success
    // Where the ping's request failed.
    PingUnknownStep,
    PingUrl,
    PingSetup,
    PingProxy,
    PingResolve,
    PingConnect,
    PingTls,
    PingCertificate,
    PingSend,
    PingReceive,
    PingTimeout,
    PingReplyTooLarge,
    PingSystemText,  // %1 the step's words, %2 the system's own text of it

    // The heartbeat mail: %1 the computer's name.
    HeartbeatSubject,
    // %1 the computer, %2 the watched folder, %3 its files, %4 the time of the last change mail
    // (or HeartbeatNoChangeMail), %5 the Heartbeat setting as written. Lines end in CR LF, as the
    // change mail's do.
    HeartbeatBody,
    HeartbeatNoChangeMail,
    // The debug line when it is due: %1 the Heartbeat setting as written.
    HeartbeatDue,

    // Which mail the server took last, as the status file keeps it and the status shows it.
    ChangeMailKind,
    HeartbeatMailKind,
};
std::string_view Words(LifeSignWords id);
