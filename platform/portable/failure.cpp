/*
 * Turns an attempt and its facts into the what() text of a Failure, which also keeps the facts
 * themselves.
 */
#include "platform/failure.h"

#include <utility>

namespace platform {
namespace {

// Attempt "read", subject "a.txt", detail "x", text "denied" and code 13 give "read a.txt [x]:
// denied (13)"; empty parts and a zero code are left out.
std::string Summary(const std::string& attempt, const Facts& facts) {
    std::string summary = attempt;
    if (!facts.subject.empty())
        summary += " " + facts.subject;
    for (const std::string& detail : facts.details)
        summary += " [" + detail + "]";
    if (!facts.systemText.empty())
        summary += ": " + facts.systemText;
    if (facts.code != 0)
        summary += " (" + std::to_string(facts.code) + ")";
    return summary;
}

}  // namespace

// The base is built before facts_, so Summary reads the facts before they are moved away.
Failure::Failure(const std::string& attempt, Facts facts)
    : std::runtime_error(Summary(attempt, facts)), facts_(std::move(facts)) {}

}  // namespace platform
