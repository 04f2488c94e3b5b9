// The errors of the mail code's own making, as opposed to the network's and the server's.
#pragma once

#include <stdexcept>

// Errors of our own making (not-a-number port, CR/LF in an address, STARTTLS not offered, ...).
class SmtpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The server accepted the mail (250 to the final "."), but closing the dialogue failed (QUIT
// refused or the connection lost). The mail counts as sent; the failure is still reported.
class SmtpQuitError : public SmtpError {
  public:
    using SmtpError::SmtpError;
};
