/*
 * Makes and reads back temporary file names. TemporaryNameFor appends the mark, the process id, a
 * counter and the suffix to the target. WriterOfTemporary checks that shape and returns the
 * process id, or 0.
 */
#include "temporary_names.h"

#include <atomic>

namespace platform::portable {
namespace {

constexpr std::string_view TemporaryMark = ".~";
constexpr std::string_view TemporarySuffix = ".tmp";
// A process id has nine digits at the most on both systems; more is no name of ours.
constexpr std::size_t MostProcessIdDigits = 9;

}  // namespace

std::string TemporaryNameFor(const std::string& path, unsigned long processId) {
    // Shared by all threads and atomic, so two calls never get the same number. The first name
    // gets 1, for example "a.txt" and pid 42 give "a.txt.~42-1.tmp".
    static std::atomic<unsigned> counter{0};
    return path + std::string(TemporaryMark) + std::to_string(processId) + "-" +
           std::to_string(++counter) + std::string(TemporarySuffix);
}

unsigned long WriterOfTemporary(std::string_view name, std::string_view target) {
    // The strict length test leaves a non-empty middle between the mark and the suffix.
    if (name.size() <= target.size() + TemporaryMark.size() + TemporarySuffix.size() ||
        !name.starts_with(target) || name.substr(target.size()).rfind(TemporaryMark, 0) != 0 ||
        !name.ends_with(TemporarySuffix)) {
        return 0;
    }
    const std::size_t prefix = target.size() + TemporaryMark.size();
    const std::string_view middle =
        name.substr(prefix, name.size() - prefix - TemporarySuffix.size());
    const std::size_t dash = middle.find('-');
    // For "a.txt.~42-1.tmp", the middle is "42-1" and the dash is at 2. A dash at 0 means there
    // are no digits.
    if (dash == 0 || dash == std::string_view::npos || dash > MostProcessIdDigits ||
        middle.find_first_not_of("0123456789-") != std::string_view::npos) {
        return 0;
    }
    // Nine digits at most always fit in unsigned long, so stoul cannot overflow here.
    return std::stoul(std::string(middle.substr(0, dash)));
}

}  // namespace platform::portable
