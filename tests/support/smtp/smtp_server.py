#!/usr/bin/python3
"""A configurable SMTP server on the loopback interface for end-to-end tests.

Run with Debian's interpreter (/usr/bin/python3), which has python3-aiosmtpd. See README.md in
this folder for the options and for how a test starts the server and reads its port.
"""

import argparse
import asyncio
import json
import os
import signal
import ssl
import sys
import threading
from email import policy
from email.parser import BytesParser

from base64 import b64decode

from aiosmtpd.smtp import MISSING, SMTP, AuthResult, LoginPassword

# Commands whose reply --reply can replace. "GREETING" is the 220 greeting, "." the reply to
# the end of the message data.
BASIC_AUTH_DISABLED = ("535 5.7.139 Authentication unsuccessful, basic authentication is "
                       "disabled.")

REPLACEABLE = {"GREETING", "EHLO", "HELO", "STARTTLS", "AUTH", "RSET", "MAIL", "RCPT", "DATA",
               ".", "QUIT", "NOOP"}


class Recorder:
    """Writes the command log and the received messages; shared by all connections."""

    def __init__(self, commands_path, maildir):
        self.commands_path = commands_path
        self.maildir = maildir
        self.count = 0
        if maildir:
            os.makedirs(maildir, exist_ok=True)

    def command(self, line):
        if self.commands_path:
            with open(self.commands_path, "a", encoding="utf-8", errors="surrogateescape") as log:
                log.write(line + "\n")

    def message(self, envelope, session_info):
        if not self.maildir:
            return 0
        self.count += 1
        stem = os.path.join(self.maildir, "%04d" % self.count)
        raw = envelope.original_content or envelope.content
        parsed = BytesParser(policy=policy.default).parsebytes(raw)
        body = parsed.get_body(preferencelist=("plain",))
        # Line ends of the decoded text are LF only, whatever the transfer encoding did.
        text = body.get_content().replace("\r\n", "\n") if body is not None else ""
        summary = dict(session_info)
        summary.update({
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "from": header_text(parsed, "From"),
            "to": header_text(parsed, "To"),
            "subject": header_text(parsed, "Subject"),
            "date": header_text(parsed, "Date"),
            "body": text,
        })
        # Each file appears complete or not at all: a watcher may pick it up at any moment,
        # and the .eml comes last because its presence means "the message is here".
        for suffix, data in ((".json", json.dumps(summary, ensure_ascii=False, indent=1)),
                             (".subject.txt", summary["subject"]),
                             (".body.txt", text)):
            write_atomically(stem + suffix, (data or "").encode("utf-8"))
        write_atomically(stem + ".eml", raw)
        return self.count


def header_text(message, name):
    value = message[name]
    return None if value is None else str(value)


def write_atomically(path, data):
    temporary = path + ".part"
    with open(temporary, "wb") as output:
        output.write(data)
    os.replace(temporary, path)


class Handler:
    def __init__(self, options, recorder):
        self.options = options
        self.recorder = recorder

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.options.auth == "none":
            responses = [line for line in responses if not line[4:].upper().startswith("AUTH")]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.options.refused_recipients:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        refusal = self.options.replies.get(".")
        if refusal is not None:
            return refusal
        number = self.recorder.message(envelope, {
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "auth_user": session.auth_data.login.decode("utf-8", "replace")
            if isinstance(session.auth_data, LoginPassword) else None,
        })
        # The mail is stored, the reply still to come: what a server does while its filters run.
        await asyncio.sleep(self.options.data_delay)
        return "250 2.0.0 Ok: queued as %d" % number

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        if self.options.auth == "xoauth2":
            # A hosted provider with basic authentication switched off.
            return AuthResult(success=False, handled=False, message=BASIC_AUTH_DISABLED)
        accepted = not self.options.refuse_auth and (
            self.options.credentials is None
            or (auth_data.login, auth_data.password) == self.options.credentials)
        return AuthResult(success=accepted, handled=False, auth_data=auth_data)

    async def auth_XOAUTH2(self, server, args):
        """user=<mailbox>^Aauth=Bearer <token>^A^A; only tokens listed in --tokens are taken."""
        if len(args) == 1:
            response = await server.challenge_auth("")
            if response is MISSING:
                return AuthResult(success=False)
        else:
            try:
                response = b64decode(args[1].encode(), validate=True)
            except ValueError:
                await server.push("501 5.5.2 Can't decode base64")
                return AuthResult(success=False, handled=True)
        fields = dict(part.split(b"=", 1) for part in response.split(b"\x01") if b"=" in part)
        user = fields.get(b"user", b"")
        token = fields.get(b"auth", b"").removeprefix(b"Bearer ").decode("utf-8", "replace")
        if user and token in self.issued_tokens():
            return AuthResult(success=True, auth_data=LoginPassword(user, b""))
        if self.options.xoauth2_style == "google":
            # Google first sends the details as a challenge and refuses after the empty answer.
            details = json.dumps({"status": "401", "schemes": "Bearer",
                                  "scope": "https://mail.google.com/"})
            await server.challenge_auth(details)
            return AuthResult(success=False, handled=False,
                              message="535 5.7.8 Username and Password not accepted.")
        return AuthResult(success=False, handled=False,
                          message="535 5.7.3 Authentication unsuccessful")

    def issued_tokens(self):
        if not self.options.tokens or not os.path.exists(self.options.tokens):
            return set()
        with open(self.options.tokens, encoding="utf-8") as issued:
            return {line.strip() for line in issued if line.strip()}


class TestSMTP(SMTP):
    """aiosmtpd's server with a command log and replaceable replies."""

    def __init__(self, options, recorder, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.options = options
        self.recorder = recorder
        self.greeted = False
        for name, method in list(self._smtp_methods.items()):
            self._smtp_methods[name] = self._recorded(name, method)

    def _recorded(self, name, method):
        async def run(arg):
            shown = arg
            if name == "AUTH" and arg:
                # An initial response carries the credentials; the log never shows them.
                shown = arg.split()[0] + (" ***" if len(arg.split()) > 1 else "")
            self.recorder.command(name if shown is None else "%s %s" % (name, shown))
            replacement = self.options.replies.get(name)
            if replacement is not None:
                await self.push(replacement)
                return
            await method(arg)
        return run

    def connection_made(self, transport):
        # Called a second time with the TLS transport after STARTTLS.
        if self.transport is None:
            self.recorder.command("CONNECT")
        super().connection_made(transport)

    def connection_lost(self, error):
        self.recorder.command("CLOSE")
        super().connection_lost(error)

    async def push(self, status):
        if not self.greeted:
            self.greeted = True
            status = self.options.replies.get("GREETING", status)
        await super().push(status)


def tls_context(options):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    return context


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--port-file", help="the port is written here once the server listens")
    parser.add_argument("--tls", choices=("none", "starttls", "implicit"), default="none")
    parser.add_argument("--cert", help="server certificate (PEM) for --tls")
    parser.add_argument("--key", help="its private key (PEM)")
    parser.add_argument("--auth", choices=("none", "login", "plain-only", "xoauth2"),
                        default="none",
                        help="AUTH offered: none, LOGIN and PLAIN, PLAIN only, or LOGIN and "
                        "XOAUTH2 with LOGIN refused as basic authentication is")
    parser.add_argument("--tokens", help="--auth xoauth2: the file of the tokens taken")
    parser.add_argument("--xoauth2-style", choices=("microsoft", "google"), default="microsoft",
                        help="how a refused token is answered")
    parser.add_argument("--credentials", metavar="USER:PASSWORD",
                        help="the only login accepted (default: any)")
    parser.add_argument("--refuse-auth", action="store_true", help="refuse every login")
    parser.add_argument("--auth-required", action="store_true",
                        help="refuse MAIL before a login with 530 5.7.0")
    parser.add_argument("--refuse-recipient", action="append", default=[], metavar="ADDRESS")
    parser.add_argument("--reply", action="append", default=[], metavar="COMMAND=REPLY",
                        help="answer COMMAND (%s) with REPLY; '\\n' separates reply lines"
                        % ", ".join(sorted(REPLACEABLE)))
    parser.add_argument("--data-delay", type=float, default=0.0, metavar="SECONDS",
                        help="store the message, then wait this long before replying to '.'")
    parser.add_argument("--silent", action="store_true",
                        help="accept connections but never send a byte")
    parser.add_argument("--maildir", help="each message is stored here as NNNN.eml and friends")
    parser.add_argument("--commands", help="each command received is appended here")
    parser.add_argument("--stop-on-eof", action="store_true",
                        help="exit when standard input reaches its end")
    options = parser.parse_args(argv)

    if options.tls != "none" and not (options.cert and options.key):
        parser.error("--tls needs --cert and --key")
    options.replies = {}
    for item in options.reply:
        command, separator, reply = item.partition("=")
        if not separator or command.upper() not in REPLACEABLE:
            parser.error("--reply expects COMMAND=REPLY with COMMAND one of %s"
                         % ", ".join(sorted(REPLACEABLE)))
        options.replies[command.upper()] = reply.replace("\\n", "\r\n")
    options.refused_recipients = {address.lower() for address in options.refuse_recipient}
    if options.credentials is not None:
        user, separator, password = options.credentials.partition(":")
        if not separator:
            parser.error("--credentials expects USER:PASSWORD")
        options.credentials = (user.encode("utf-8"), password.encode("utf-8"))
    return options


async def serve(options):
    loop = asyncio.get_running_loop()
    recorder = Recorder(options.commands, options.maildir)
    connections = []

    if options.silent:
        async def hold(reader, writer):
            recorder.command("CONNECT")
            connections.append(writer)
            await reader.read()  # until the client gives up
            recorder.command("CLOSE")
            writer.close()
        server = await asyncio.start_server(hold, options.host, options.port)
    else:
        handler = Handler(options, recorder)
        starttls = tls_context(options) if options.tls == "starttls" else None
        exclude = {"none": ["XOAUTH2"], "login": ["XOAUTH2"], "plain-only": ["LOGIN", "XOAUTH2"],
                   "xoauth2": ["PLAIN"]}[options.auth]

        def factory():
            return TestSMTP(options, recorder, handler,
                            hostname="quarvis-test.localdomain", ident="Quarvis test server",
                            tls_context=starttls, auth_require_tls=False,
                            auth_required=options.auth_required,
                            auth_exclude_mechanism=exclude, authenticator=handler.authenticate)

        server = await loop.create_server(
            factory, options.host, options.port,
            ssl=tls_context(options) if options.tls == "implicit" else None)

    port = server.sockets[0].getsockname()[1]
    if options.port_file:
        write_atomically(options.port_file, ("%d\n" % port).encode())
    print("PORT %d" % port, flush=True)

    stop = loop.create_future()
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signal_number, lambda: stop.done() or stop.set_result(None))
    if options.stop_on_eof:
        def wait_for_eof():
            sys.stdin.buffer.read()
            loop.call_soon_threadsafe(lambda: stop.done() or stop.set_result(None))
        threading.Thread(target=wait_for_eof, daemon=True).start()

    await stop
    server.close()
    for writer in connections:
        writer.close()


def main(argv):
    options = parse_arguments(argv)
    asyncio.run(serve(options))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
