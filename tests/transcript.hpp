#ifndef SPELLDRILL_TESTS_TRANSCRIPT_HPP
#define SPELLDRILL_TESTS_TRANSCRIPT_HPP

// The exact texts the drill writes, for building expected transcripts.

#include "alphabet.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace transcript {

inline const std::string question = "Napiste slovo hlasky pre pismeno:\n";
inline const std::string right = "Spravne !\n\n\n";
inline const std::string wrong_head = "ZLE !, zodpovedajuca znacka je: ";

inline std::string prompt(std::string_view label)
{
    return question + std::string(label) + "\n";
}

inline std::string wrong(std::string_view expected)
{
    return wrong_head + std::string(expected) + "\n\n\n";
}

inline std::string tally(std::int64_t right_count, std::int64_t wrong_count)
{
    return "Vysledy:\nOK  " + std::to_string(right_count) + "\nZLE " + std::to_string(wrong_count) + "\n";
}

// The entry asked with this label, or nullptr if no entry has it.
inline const entry* asked(const table& entries, std::string_view label)
{
    for (const entry& e : entries) {
        if (e.second == label) {
            return &e;
        }
    }
    return nullptr;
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
