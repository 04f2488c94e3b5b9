#!/usr/bin/python3
"""Mail through a hosted provider with OAuth 2.0, end to end with the real QuarvisService.

Usage: oauth_e2e.py PATH/TO/QuarvisService [unittest options]

A local stand-in for the provider: an HTTPS token endpoint (tests/support/http/token_server.py,
client-credentials grant) and an SMTP server that offers AUTH LOGIN XOAUTH2, refuses LOGIN as
basic authentication switched off does and takes the tokens that endpoint issued. Each case
writes the settings, runs "--test-mail" (or "--once") and looks at the exit status, the output,
the mail and the debug log, and at what must never show anywhere: the secret and the tokens.
"""

import os
import subprocess

import service_e2e
from cli_e2e import CommandTestCase
from service_e2e import certificate, wait_for

TOKEN_SERVER = os.path.join(service_e2e.HERE, "..", "..", "support", "http", "token_server.py")
SECRET = "Geh3im~Wert.mit-Zeichen"
CLIENT_ID = "quarvis-app"
MAILBOX = "alarm@contoso.example"


class TokenServer:
    def __init__(self, folder, *arguments):
        os.makedirs(folder)
        port_file = os.path.join(folder, "port")
        self.tokens = os.path.join(folder, "tokens")
        self.requests = os.path.join(folder, "requests")
        self.process = subprocess.Popen(
            [service_e2e.PYTHON, TOKEN_SERVER, "--port-file", port_file, "--tokens", self.tokens,
             "--requests", self.requests, "--client", CLIENT_ID + ":" + SECRET] + list(arguments),
            stdout=subprocess.DEVNULL)
        self.port = int(wait_for(lambda: os.path.exists(port_file) and open(port_file).read(),
                                 what="the token server"))

    def issued(self):
        if not os.path.exists(self.tokens):
            return []
        with open(self.tokens, encoding="utf-8") as f:
            return f.read().split()

    def request_count(self):
        if not os.path.exists(self.requests):
            return 0
        with open(self.requests, encoding="utf-8") as f:
            return len(f.read().splitlines())

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class OAuthTestCase(CommandTestCase):
    def provider(self, token_options=(), smtp_options=None, tokens_file=None):
        """The token endpoint and the provider's SMTP server, sharing the file of issued tokens."""
        tokens = TokenServer(os.path.join(self.install.root, "token%d" % len(self.servers)),
                             *(list(certificate("server")) + list(token_options)))
        self.servers.append(tokens)
        if smtp_options is None:
            smtp_options = ["--auth", "xoauth2", "--auth-required", "--tokens",
                            tokens_file or tokens.tokens, "--tls", "starttls"] + certificate("server")
        smtp = self.server(*smtp_options)
        return tokens, smtp

    def oauth_settings(self, tokens, smtp, **changes):
        values = {"SMTPPort": str(smtp.port), "TLSIndex": "2", "Auth": "OAuth2",
                  "OAuthTokenUrl": "https://127.0.0.1:%d/contoso.example/oauth2/v2.0/token"
                                   % tokens.port,
                  "OAuthClientId": CLIENT_ID, "Username": MAILBOX, "Password": SECRET}
        values.update(changes)
        self.install.settings(**values)

    def assert_no_secret(self, tokens, *texts):
        """Neither the secret nor any issued token in the texts, the debug log or the mails."""
        shown = list(texts) + self.install.log_messages()
        for server in self.servers:
            if isinstance(server, service_e2e.SmtpServer):
                for name in server.mails():
                    with open(os.path.join(server.maildir, name + ".eml"), "rb") as f:
                        shown.append(f.read().decode("utf-8", "replace"))
        everything = "\n".join(shown)
        for secret in [SECRET] + tokens.issued():
            self.assertNotIn(secret, everything)


class OAuthMailTest(OAuthTestCase):
    def test_test_mail_logs_in_with_a_token_of_the_endpoint(self):
        tokens, smtp = self.provider()
        self.oauth_settings(tokens, smtp)
        code, out, err = self.run_command("--test-mail")
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "Ok: queued as 1\n\n(Code: 250)\n")
        self.assertEqual(err, "")
        mail = smtp.mail(0)
        self.assertEqual(mail["auth_user"], MAILBOX)
        self.assertTrue(mail["tls"])
        self.assertEqual(len(tokens.issued()), 1)
        with open(os.path.join(smtp.maildir, smtp.mails()[0] + ".eml"), "rb") as f:
            self.assertIn(b"\r\nAuto-Submitted: auto-generated\r\n", f.read())
        self.assert_no_secret(tokens, out, err)

    def test_change_mail_of_once_goes_the_same_way(self):
        tokens, smtp = self.provider()
        self.oauth_settings(tokens, smtp)
        self.install.put("virus.exe")
        code, out, err = self.run_command("--once")
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(len(smtp.mails()), 1)
        self.assertEqual(smtp.mail(0)["auth_user"], MAILBOX)
        self.assert_no_secret(tokens, out, err)

    def test_password_login_at_the_provider_says_to_switch_to_oauth(self):
        tokens, smtp = self.provider()
        self.oauth_settings(tokens, smtp, Auth=None, Password="Sommer2026!")
        code, out, err = self.run_command("--test-mail")
        self.assertNotEqual(code, 0)
        self.assertIn("535 5.7.139 Authentication unsuccessful, basic authentication is disabled",
                      err)
        self.assertIn("Auth=OAuth2", err)
        self.assertNotIn("Sommer2026!", err + out + "\n".join(self.install.log_messages()))
        self.assertEqual(tokens.request_count(), 0)


class OAuthFailureTest(OAuthTestCase):
    # name, token server options, SMTP options (None: the provider's), settings changes, the text
    # that the error on standard error must hold
    @staticmethod
    def cases():
        closed = "https://127.0.0.1:%d/token" % free_port()
        return [
            ("endpoint down", [], None, {"OAuthTokenUrl": closed}, "ist nicht erreichbar"),
            ("wrong secret", [], None, {"Password": "falsch"},
             "HTTP 401, invalid_client): AADSTS7000215: Invalid client secret provided."),
            ("unknown client", [], None, {"OAuthClientId": "andere-app"},
             "unauthorized_client): AADSTS700016"),
            ("scope refused", [], None, {"OAuthScope": "https://graph.microsoft.com/.default"},
             "(HTTP 400, invalid_scope)"),
            ("secret expired", ["--secret-expired"], None, {},
             "neues Geheimnis anlegen"),
            ("reply not JSON", ["--status", "200", "--body", "<html>Anmelden</html>",
                                "--content-type", "text/html"], None, {},
             "hat kein JSON geantwortet (HTTP 200, text/html)"),
            ("reply without access_token", ["--status", "200", "--body",
                                            '{"token_type": "Bearer", "expires_in": 3599}'],
             None, {}, "hat kein access_token geschickt"),
            ("reply too large", ["--body-bytes", "200000"], None, {}, "länger als 64 KB"),
            ("endpoint refuses without reason", ["--status", "503", "--body", ""], None, {},
             "(HTTP 503) und keinen Grund genannt"),
            ("certificate for another name", ["--cert", os.path.join(service_e2e.CERTS,
                                                                      "wronghost.pem"),
                                              "--key", os.path.join(service_e2e.CERTS,
                                                                    "wronghost.key")],
             None, {}, "nicht für diesen Namen ausgestellt"),
            ("http URL", [], None, {"OAuthTokenUrl": "http://127.0.0.1/token"},
             "muss eine https://-Adresse"),
            ("client id missing", [], None, {"OAuthClientId": None}, "fehlt OAuthClientId"),
            ("mailbox missing", [], None, {"Username": None}, "fehlt Username"),
            ("unknown Auth", [], None, {"Auth": "Kerberos"},
             "Ungültiger Wert für Auth im Abschnitt [SMTP]"),
            ("token refused by the SMTP server", [], "other tokens", {},
             "535 5.7.3 Authentication unsuccessful"),
            ("server without XOAUTH2", [], ["--auth", "login"], {"TLSIndex": "0"},
             "bietet keine Anmeldung mit XOAUTH2 an (angeboten: LOGIN PLAIN)"),
        ]

    def test_every_failure_is_named_and_nothing_is_sent(self):
        for number, (name, token_options, smtp_options, changes, text) in \
                enumerate(self.cases()):
            with self.subTest(name):
                self.begin("case%d" % number)
                tokens_file = None
                if smtp_options == "other tokens":
                    tokens_file = os.path.join(self.install.root, "other-tokens")
                    with open(tokens_file, "w") as f:
                        f.write("eyJ.fremd\n")
                    smtp_options = None
                tokens, smtp = self.provider(token_options, smtp_options, tokens_file)
                self.oauth_settings(tokens, smtp, **changes)
                code, out, err = self.run_command("--test-mail")
                self.assertNotEqual(code, 0, out)
                self.assertIn(text, err)
                self.assertEqual(smtp.mails(), [])
                self.assertFalse([c for c in smtp.commands() if c.startswith("MAIL")])
                self.assert_no_secret(tokens, out, err)


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


if __name__ == "__main__":
    service_e2e.main()
