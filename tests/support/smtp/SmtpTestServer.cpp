// The server runs as a child process fed through a pipe: closing the pipe (popen/pclose) is
// the stop signal, so a test that crashes still leaves no server behind.
#include "SmtpTestServer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Wraps the text in single quotes so /bin/sh reads it as one word with no expansion. Each single
// quote inside becomes close-quote, escaped quote, reopen: it's turns into 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

// The function-local statics build the folder and run the script once per process, on the first
// call. If the lambda throws, the static stays unset and the next call tries again.
// certificateFolder is constructed first, so it is destroyed after certificates.
const TestCertificates& TestCertificates::Get() {
    // Removed with everything in it when the process ends.
    static const TempFolder certificateFolder;
    static const TestCertificates certificates = [] {
        TestCertificates made;
        made.folder = certificateFolder.Path();
        made.caFile = made.folder / "ca.pem";
        const std::string command =
            ShellQuoted(QUARVIS_MAKE_CA_SCRIPT) + " " + ShellQuoted(made.folder.string());
        // std::system also returns non-zero when no shell can be started. A zero exit without
        // ca.pem still counts as failure.
        if (std::system(command.c_str()) != 0 || !fs::exists(made.caFile)) {
            throw std::runtime_error("make_ca.sh failed");
        }
        ::setenv("SSL_CERT_FILE", made.caFile.c_str(), 1);
        return made;
    }();
    return certificates;
}

std::vector<std::string> TestCertificates::ServerArguments(const std::string& name) const {
    return {"--cert", (folder / (name + ".pem")).string(), "--key",
            (folder / (name + ".key")).string()};
}

// folder_ is set from temp_, which the class declares before it. "exec" makes the shell replace
// itself with python. The pipe then feeds the server directly, and pclose waits for the server
// itself.
SmtpTestServer::SmtpTestServer(const std::vector<std::string>& arguments) : folder_(temp_.Path()) {
    // Built by appending: "literal" + std::string makes GCC 12 report a false -Wrestrict in
    // release builds.
    std::string command = "exec /usr/bin/python3";
    const auto append = [&command](const std::string& word) {
        command += ' ';
        command += word;
    };
    append(ShellQuoted(QUARVIS_SMTP_SERVER_SCRIPT));
    for (const auto& argument : arguments) {
        append(ShellQuoted(argument));
    }
    // These option words hold nothing the shell would expand, so they go in unquoted.
    append("--stop-on-eof --port-file");
    append(ShellQuoted((folder_ / "port").string()));
    append("--maildir");
    append(ShellQuoted((folder_ / "mail").string()));
    append("--commands");
    append(ShellQuoted((folder_ / "commands.log").string()));
    // Together with the next two steps this yields " >'…/server.log' 2>&1". The shell reads
    // redirections left to right, so 2>&1 must come after the file redirect to send stderr into
    // the file too.
    append(">");
    command += ShellQuoted((folder_ / "server.log").string());
    append("2>&1");
    // "w" gives the test the write end of the server's standard input. Nothing is ever written to
    // it; it is only closed, which --stop-on-eof turns into a stop.
    process_ = ::popen(command.c_str(), "w");
    if (process_ == nullptr) {
        throw std::runtime_error("cannot start " + command);
    }
    // Polls every 20 ms for up to 15 s. A missing file, or one without an integer yet, fails the
    // read and the loop retries.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream portFile(folder_ / "port");
        if (portFile >> port_) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::pclose(process_);
    throw std::runtime_error("SMTP test server did not start: " +
                             TempFolder::ReadFile(folder_ / "server.log"));
}

// pclose closes the server's input and waits for it to exit. Members are destroyed after this
// body, so temp_ removes the files only once the server is gone.
SmtpTestServer::~SmtpTestServer() {
    ::pclose(process_);
}

// Reads the log as it is at call time. Without a log file the result is empty.
std::vector<std::string> SmtpTestServer::Commands() const {
    std::vector<std::string> lines;
    std::ifstream log(folder_ / "commands.log");
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Collects every .eml file, sorts the extension-less stems so mails come in file-name order, and
// reads the sibling files of each stem.
std::vector<ReceivedMail> SmtpTestServer::Mails() const {
    std::vector<fs::path> stems;
    if (fs::exists(folder_ / "mail")) {
        for (const auto& entry : fs::directory_iterator(folder_ / "mail")) {
            if (entry.path().extension() == ".eml") {
                // The stem keeps its folder: mail/0001.eml gives mail/0001, to which
                // ".subject.txt", ".body.txt" and ".json" are appended.
                stems.push_back(entry.path().parent_path() / entry.path().stem());
            }
        }
    }
    std::sort(stems.begin(), stems.end());
    std::vector<ReceivedMail> mails;
    for (const auto& stem : stems) {
        ReceivedMail mail;
        mail.raw = TempFolder::ReadFile(stem.string() + ".eml");
        mail.subject = TempFolder::ReadFile(stem.string() + ".subject.txt");
        mail.body = TempFolder::ReadFile(stem.string() + ".body.txt");
        // The summary is the server's own json.dumps(indent=1) output, so plain searches do.
        const std::string summary = TempFolder::ReadFile(stem.string() + ".json");
        mail.overTls = summary.find("\"tls\": true") != std::string::npos;
        const std::string userKey = "\"auth_user\": \"";
        if (const auto at = summary.find(userKey); at != std::string::npos) {
            const auto start = at + userKey.size();
            // The name runs from after the key's opening quote to the next quote: "auth_user":
            // "user1" gives user1. Without the key, authUser stays empty.
            mail.authUser = summary.substr(start, summary.find('"', start) - start);
        }
        const std::string recipientsKey = "\"rcpt_tos\": [";
        if (const auto at = summary.find(recipientsKey); at != std::string::npos) {
            const auto end = summary.find(']', at);
            // Each pass takes the text between one quote and its partner, then looks for the next
            // opening quote after that partner. The loop stops at the first ']'. For ["a@x",
            // "b@x"] this gives a@x and b@x; for [] the first quote lies past ']', so nothing is
            // added.
            for (auto open = summary.find('"', at + recipientsKey.size()); open < end;
                 open = summary.find('"', summary.find('"', open + 1) + 1)) {
                const auto close = summary.find('"', open + 1);
                mail.envelopeRecipients.push_back(summary.substr(open + 1, close - open - 1));
            }
        }
        mails.push_back(std::move(mail));
    }
    return mails;
}
