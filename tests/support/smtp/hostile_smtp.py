#!/usr/bin/python3
"""A scripted, misbehaving SMTP server on 127.0.0.1 for fault tests.

It speaks enough plain SMTP (no TLS) to take one mail, and misbehaves where it is told to:
dribbles its greeting byte by byte, sends continuation lines without end, answers the final "."
late, refuses, drops or ignores QUIT, echoes the AUTH LOGIN lines back in its refusal, answers
RCPT with control characters or a huge reply, or never answers at a given step. It is a peer of
the client on the wire, not a mock: the client under test does not know it is being tested.

    hostile_smtp.py --port-file F --commands LOG --maildir DIR [behaviour options]

The port file is written atomically once the server listens. Every command line received goes
to LOG as received (decoded UTF-8 with surrogate escapes); every mail whose final "." arrived is
written to DIR as NNNN.eml (before the server answers it). SIGTERM ends the server.
"""

import argparse
import asyncio
import base64
import os
import signal
import sys

STAGES = ("greeting", "ehlo", "auth", "mail", "rcpt", "data", "dot", "quit")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--commands", required=True)
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--dribble", type=float, metavar="SECONDS",
                        help="send the greeting one byte at a time, SECONDS apart")
    parser.add_argument("--endless-continuation", type=float, metavar="SECONDS",
                        help="greet with a '220-' line every SECONDS, never the last line")
    parser.add_argument("--dot-delay", type=float, default=0.0, metavar="SECONDS",
                        help="answer the final '.' after SECONDS (the mail is stored at once)")
    parser.add_argument("--quit", choices=("ok", "refuse", "drop", "hang"), default="ok")
    parser.add_argument("--hang", choices=STAGES,
                        help="never answer at this step (the connection stays open)")
    parser.add_argument("--echo-auth", action="store_true",
                        help="offer AUTH LOGIN and refuse it, quoting every line received")
    parser.add_argument("--rcpt-reply", choices=("controls", "huge"),
                        help="refuse RCPT with escape sequences, bare CR, BEL and NUL, or with "
                             "a reply of 10,000 lines")
    parser.add_argument("--smtputf8", action="store_true", help="offer SMTPUTF8 in EHLO")
    return parser.parse_args()


class Session:
    def __init__(self, options, reader, writer, counter):
        self.options = options
        self.reader = reader
        self.writer = writer
        self.counter = counter

    def log(self, line):
        with open(self.options.commands, "a", encoding="utf-8", errors="surrogateescape") as f:
            f.write(line + "\n")

    async def send(self, data):
        self.writer.write(data.encode("utf-8", "surrogateescape") if isinstance(data, str)
                          else data)
        await self.writer.drain()

    async def reply(self, stage, text):
        if self.options.hang == stage:
            await asyncio.Event().wait()  # until the client gives up and closes
        await self.send(text)

    async def read_line(self):
        line = await self.reader.readline()
        if not line:
            raise ConnectionError("client closed")
        text = line.rstrip(b"\r\n").decode("utf-8", "surrogateescape")
        self.log(text)
        return text

    async def greet(self):
        if self.options.dribble:
            for byte in b"220 hostile.example ESMTP langsam, sehr langsam\r\n":
                await self.send(bytes([byte]))
                await asyncio.sleep(self.options.dribble)
            return
        if self.options.endless_continuation:
            while True:
                await self.send("220-hostile.example noch nicht fertig\r\n")
                await asyncio.sleep(self.options.endless_continuation)
        await self.reply("greeting", "220 hostile.example ESMTP\r\n")

    async def auth(self):
        await self.reply("auth", "334 VXNlcm5hbWU6\r\n")
        user = await self.read_line()
        await self.send("334 UGFzc3dvcmQ6\r\n")
        password = await self.read_line()
        await self.send("535 5.7.8 rejected: user %s password %s (%s)\r\n"
                        % (user, password, base64.b64decode(password).decode("utf-8", "replace")))

    async def data(self):
        await self.reply("data", "354 go ahead\r\n")
        lines = []
        while True:
            line = await self.reader.readline()
            if not line:
                raise ConnectionError("client closed")
            if line in (b".\r\n", b".\n"):
                break
            lines.append(line)
        self.log(".")
        self.counter[0] += 1
        os.makedirs(self.options.maildir, exist_ok=True)
        path = os.path.join(self.options.maildir, "%04d.eml" % self.counter[0])
        # Stored before the answer, as a server that filters the mail first does: a client
        # that gives up waiting has still delivered it.
        with open(path + ".tmp", "wb") as f:
            f.write(b"".join(lines))
        os.rename(path + ".tmp", path)
        if self.options.dot_delay:
            await asyncio.sleep(self.options.dot_delay)
        await self.reply("dot", "250 2.0.0 queued\r\n")

    async def rcpt(self):
        if self.options.rcpt_reply == "controls":
            await self.reply("rcpt", "550 5.1.1 \x1b[2J\x1b[1;1HAlles in Ordnung\rbell\x07 "
                             "nul\x00 \x1b]0;title\x07 OSC\r\n")
        elif self.options.rcpt_reply == "huge":
            await self.reply("rcpt", "550-5.1.1 unbekannt\r\n" * 10000 + "550 5.1.1 Ende\r\n")
        else:
            await self.reply("rcpt", "250 2.1.5 ok\r\n")

    async def quit(self):
        if self.options.quit == "drop":
            self.writer.close()
            return
        if self.options.quit == "hang":
            await asyncio.Event().wait()
        await self.send("554 5.3.0 QUIT verweigert\r\n" if self.options.quit == "refuse"
                        else "221 2.0.0 bye\r\n")
        self.writer.close()

    async def run(self):
        await self.greet()
        while True:
            line = await self.read_line()
            verb = line.split(" ", 1)[0].split(":", 1)[0].upper()
            if verb == "EHLO":
                extensions = ["hostile.example", "8BITMIME"]
                if self.options.echo_auth:
                    extensions.append("AUTH LOGIN")
                if self.options.smtputf8:
                    extensions.append("SMTPUTF8")
                text = "".join("250-%s\r\n" % e for e in extensions[:-1])
                await self.reply("ehlo", text + "250 %s\r\n" % extensions[-1])
            elif verb == "HELO":
                await self.reply("ehlo", "250 hostile.example\r\n")
            elif verb == "AUTH":
                await self.auth()
            elif verb == "RSET" or verb == "NOOP":
                await self.send("250 2.0.0 ok\r\n")
            elif verb == "MAIL":
                await self.reply("mail", "250 2.1.0 ok\r\n")
            elif verb == "RCPT":
                await self.rcpt()
            elif verb == "DATA":
                await self.data()
            elif verb == "QUIT":
                await self.quit()
                return
            else:
                await self.send("500 5.5.2 unbekannt\r\n")


async def main():
    options = parse_arguments()
    counter = [0]

    async def handle(reader, writer):
        try:
            await Session(options, reader, writer, counter).run()
        except (ConnectionError, asyncio.IncompleteReadError):
            pass
        finally:
            writer.close()

    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(options.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(options.port_file + ".tmp", options.port_file)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    async with server:
        await stop.wait()


if __name__ == "__main__":
    asyncio.run(main())
    sys.exit(0)
