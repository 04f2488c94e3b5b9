#!/usr/bin/python3
"""A stand-in for a hosted mail provider's OAuth 2.0 token endpoint (client-credentials grant),
on the loopback interface, over HTTPS or plain HTTP; also a plain HTTP(S) server for the HTTP
client's own tests. See README.md in this folder for the options.
"""

import argparse
import json
import os
import secrets
import signal
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DEFAULT_SCOPE = "https://outlook.office365.com/.default"


def write_atomically(path, data):
    temporary = path + ".part"
    with open(temporary, "wb") as output:
        output.write(data)
    os.replace(temporary, path)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuarvisTestProvider/1"

    def log_message(self, *args):  # the request log is ours (--requests)
        pass

    def record(self, line):
        log = self.server.options.requests
        if log:
            with self.server.lock, open(log, "a", encoding="utf-8") as output:
                output.write(line + "\n")

    def reply(self, status, body, content_type="application/json"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def fixed_reply(self):
        """The reply that --status / --body / --body-bytes / --hang replace everything with."""
        options = self.server.options
        if options.hang:
            time.sleep(3600)
        if options.body_bytes:
            self.reply(options.status or 200, b"{" + b" " * options.body_bytes + b"}")
            return True
        if options.status or options.body is not None:
            self.reply(options.status or 200, options.body or "", options.content_type)
            return True
        return False

    def do_GET(self):
        self.record("GET " + self.path)
        if not self.fixed_reply():
            self.reply(200, "OK\n", "text/plain")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        form = urllib.parse.parse_qs(body, keep_blank_values=True)
        shown = " ".join("%s=%s" % (name, "***" if name == "client_secret" else values[0])
                         for name, values in form.items())
        self.record("POST %s %s %s" % (self.path, self.headers.get("Content-Type", ""), shown))
        if self.fixed_reply():
            return
        status, answer = self.token(form)
        self.reply(status, json.dumps(answer))

    def token(self, form):
        options = self.server.options

        def field(name):
            return form.get(name, [""])[0]

        def refusal(status, error, description):
            return status, {"error": error, "error_description": description,
                            "error_codes": [int(description[6:description.index(":")])]}

        if field("grant_type") != "client_credentials":
            return refusal(400, "unsupported_grant_type",
                           "AADSTS70003: The app requested an unsupported grant type.")
        client_id, client_secret = options.client
        if field("client_id") != client_id:
            return refusal(400, "unauthorized_client",
                           "AADSTS700016: Application with identifier '%s' was not found."
                           % field("client_id"))
        if options.secret_expired:
            return refusal(401, "invalid_client",
                           "AADSTS7000222: The provided client secret keys for app '%s' are "
                           "expired." % client_id)
        if field("client_secret") != client_secret:
            return refusal(401, "invalid_client",
                           "AADSTS7000215: Invalid client secret provided.")
        if field("scope") != options.scope:
            return refusal(400, "invalid_scope",
                           "AADSTS1002012: The provided value for scope %s is not valid."
                           % field("scope"))
        token = "eyJ0eXAi." + secrets.token_urlsafe(24)
        if options.tokens:
            with self.server.lock, open(options.tokens, "a", encoding="utf-8") as output:
                output.write(token + "\n")
        return 200, {"token_type": "Bearer", "expires_in": options.expires_in,
                     "ext_expires_in": options.expires_in, "access_token": token}


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--port-file", help="the port is written here once the server listens")
    parser.add_argument("--cert", help="serve HTTPS with this certificate (PEM)")
    parser.add_argument("--key", help="its private key (PEM)")
    parser.add_argument("--client", default="quarvis-app:geheim", metavar="ID:SECRET",
                        help="the only client credentials accepted")
    parser.add_argument("--scope", default=DEFAULT_SCOPE, help="the only scope accepted")
    parser.add_argument("--expires-in", type=int, default=3599, metavar="SECONDS")
    parser.add_argument("--secret-expired", action="store_true",
                        help="refuse the right secret as expired (AADSTS7000222)")
    parser.add_argument("--tokens", help="each issued token is appended here")
    parser.add_argument("--requests", help="each request is appended here (secret masked)")
    parser.add_argument("--status", type=int, default=0, help="answer every request with it")
    parser.add_argument("--body", help="answer every request with this body")
    parser.add_argument("--content-type", default="application/json")
    parser.add_argument("--body-bytes", type=int, default=0,
                        help="answer every request with a JSON object this large")
    parser.add_argument("--hang", action="store_true", help="read requests, never answer")
    parser.add_argument("--stop-on-eof", action="store_true",
                        help="exit when standard input reaches its end")
    options = parser.parse_args(argv)
    if bool(options.cert) != bool(options.key):
        parser.error("--cert and --key go together")
    client_id, separator, secret = options.client.partition(":")
    if not separator:
        parser.error("--client expects ID:SECRET")
    options.client = (client_id, secret)
    return options


def main(argv):
    options = parse_arguments(argv)
    server = ThreadingHTTPServer((options.host, options.port), Handler)
    server.daemon_threads = True
    server.options = options
    server.lock = threading.Lock()
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    port = server.server_address[1]
    if options.port_file:
        write_atomically(options.port_file, ("%d\n" % port).encode())
    print("PORT %d" % port, flush=True)

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    for signal_number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signal_number, stop)
    if options.stop_on_eof:
        def wait_for_eof():
            sys.stdin.buffer.read()
            stop()
        threading.Thread(target=wait_for_eof, daemon=True).start()
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
