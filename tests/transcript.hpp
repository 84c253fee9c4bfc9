#ifndef SPELLDRILL_TESTS_TRANSCRIPT_HPP
#define SPELLDRILL_TESTS_TRANSCRIPT_HPP

// The exact texts the drill writes, for building expected transcripts.

#include "alphabet.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace transcript {

inline constexpr std::string_view question = "Napiste slovo hlasky pre pismeno:\n";
inline constexpr const char* right = "Spravne !\n\n\n";

inline std::string prompt(std::string_view label)
{
    return std::string(question).append(label) + "\n";
}

inline std::string wrong(std::string_view expected)
{
    return std::string("ZLE !, zodpovedajuca znacka je: ").append(expected) + "\n\n\n";
}

inline std::string tally(std::int64_t right_count, std::int64_t wrong_count)
{
    return "Vysledy:\nOK  " + std::to_string(right_count) + "\nZLE " + std::to_string(wrong_count) + "\n";
}

// The entry asked with this label, or nullptr if no entry has it.
inline const entry* asked(const table& entries, std::string_view label)
{
    const auto* found = std::find_if(entries.begin(), entries.end(), [&](const entry& e) { return e.second == label; });
    return found == entries.end() ? nullptr : found;
}

// The text as a terminal shows it, with each end of line as CR LF.
inline std::string on_terminal(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        if (c == '\n') {
            shown += '\r';
        }
        shown += c;
    }
    return shown;
}

} // namespace transcript

#endif
