#ifndef SPELLDRILL_CHECK_TRANSCRIPT_HPP
#define SPELLDRILL_CHECK_TRANSCRIPT_HPP

// The exact texts the drill writes, for building expected transcripts.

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

} // namespace transcript

#endif
