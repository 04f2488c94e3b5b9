#include "texts/secret_failures.h"

#include <string_view>

#include "texts/say.h"

namespace {

enum class SecretWords {
    NotAvailable,  // no protection by the operating system
};

std::string_view Words(SecretWords id) {
    switch (id) {
        case SecretWords::NotAvailable:
            return "Kennwortschutz durch das Betriebssystem ist hier nicht verfügbar";
    }
    return {};
}

}  // namespace

std::string Say(const platform::SecretError& error) {
    if (error.Attempt() == platform::SecretAttempt::UseSystemProtection)
        return Say(SecretWords::NotAvailable);
    // DPAPI's own text says why; the caller names the password it was about.
    return error.Known().systemText;
}
