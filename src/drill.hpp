#ifndef SPELLDRILL_DRILL_HPP
#define SPELLDRILL_DRILL_HPP

#include "alphabet.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

// The drill's own texts, which its hosts may also set apart on the screen.
namespace texts {
inline constexpr std::string_view question = "Napiste slovo hlasky pre pismeno:\n";
inline constexpr std::string_view right = "Spravne !\n";
// Followed by the answer word that was expected, and the end of the line.
inline constexpr std::string_view wrong = "ZLE !, zodpovedajuca znacka je: ";
inline constexpr std::string_view stop_word = "end";
// The tally's heading, and the labels before its counts, both four
// characters wide, so that the counts start in one column.
inline constexpr std::string_view tally = "Vysledy:\n";
inline constexpr std::string_view tally_right = "OK  ";
inline constexpr std::string_view tally_wrong = "ZLE ";
} // namespace texts

// Folds one character to lower case in place, as the C library's tolower
// does in the "C" locale: only the ASCII capitals A to Z change.
struct convert {
    void operator()(char& c) const;
};

// The right and wrong answers of one drill. The counts are 64 bits wide so
// that even a scripted session of billions of answers is tallied exactly.
struct score {
    std::int64_t right = 0;
    std::int64_t wrong = 0;
};

enum class outcome {
    stopped,      // the learner typed the stop word
    input_ended,  // the input ran out before the stop word
    read_failed,  // the input could not be read before the stop word
    write_failed, // the output could not be written, and the drill stopped at once
};

// How a drill ended. For a failed write, and for an input that failed or
// ended, `error` is the errno value that the last call to write or read
// left, taken as soon as the drill saw the failure or the end, or 0 when
// that call gave no reason. Some standard libraries tell a failed read of
// standard input from its end only through the C library (see main.cpp),
// and the reason is then this one.
struct ending {
    outcome how = outcome::stopped;
    int error = 0;
};

// Reads the next word from in as `in >> word` does: white space before it
// is skipped, and the word runs up to the next white space, the end of the
// input, or as many characters as a width set on the stream allows, which
// is then reset. The stream's state and its exceptions mask work as they
// do for `>>`. Only the first `keep` characters are stored in word; the
// rest of the word is read and dropped, so that a word of any length costs
// no more memory than a short one.
std::istream& read_word(std::istream& in, std::string& word, std::size_t keep);

// Writes the closing tally of a drill.
void write_tally(std::ostream& out, const score& tally);

// Seeds the C library's generator from the clock, once, and gives its
// draws: the source of questions that the program's hosts give the drill.
std::function<int()> clock_seeded_draws();

// Asks one random entry of the table after another on out, judges the words
// read from in, and writes the tally when the learner types "end" or the
// input ends or fails. Each question's position is draw() modulo the table
// size, so draw must return non-negative numbers, as std::rand does.
ending drill(const table& entries, std::istream& in, std::ostream& out, const std::function<int()>& draw);

#endif
