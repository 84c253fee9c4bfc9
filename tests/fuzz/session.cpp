/*
 * Runs the drill on arbitrary bytes and checks its whole transcript against a second model of the
 * rules. The same bytes serve as the typed input and as the source of draws, so an input replays
 * exactly. The model splits and folds words with its own code, then walks the output piece by
 * piece. An empty result means everything matched; otherwise it describes the first mismatch.
 */
#include "session.hpp"

#include "alphabet.hpp"
#include "drill.hpp"
#include "transcript.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The characters that separate words in the "C" locale.
bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string> words_of(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i])) {
            ++i;
        }
        if (i > start) {
            words.emplace_back(text.substr(start, i - start));
        }
    }
    return words;
}

std::string folded(std::string word)
{
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return word;
}

// The n-th draw: two bytes of the input read as a number, so that the
// input also decides which entries are asked.
int draw(std::string_view bytes, std::size_t n)
{
    // An empty input has no bytes to index, and the modulo below would divide by zero, so the turn
    // number itself is the draw.
    if (bytes.empty()) {
        return static_cast<int>(n);
    }
    const auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[i % bytes.size()])); };
    // Indexes wrap round short inputs: the single byte 'A' (65) gives 65 * 256 + 65 = 16705,
    // position 13 of 52. The result stays within 0 to 65535, so it is never negative, as drill
    // requires.
    return byte(2 * n) * (UCHAR_MAX + 1) + byte(2 * n + 1);
}

// Reads an expected piece of the output at `at`, moving past it.
bool expect(std::string_view output, std::size_t& at, std::string_view piece)
{
    // Only a matched piece moves the position, so it cannot pass the end of the output, where
    // substr would throw.
    if (output.substr(at, piece.size()) != piece) {
        return false;
    }
    at += piece.size();
    return true;
}

} // namespace

std::string check_session(std::string_view bytes)
{
    const table entries = alphabet();
    std::istringstream in{std::string(bytes)};
    std::ostringstream out;
    std::size_t drawn = 0;
    const ending end = drill(entries, in, out, [&] { return draw(bytes, drawn++); });
    const std::string output = out.str();

    const std::vector<std::string> words = words_of(bytes);
    std::size_t judged = 0;
    // Compared before folding, as the drill does: "adam End end x" gives two judged words and
    // three draws, and x goes unjudged.
    while (judged < words.size() && words[judged] != "end") {
        ++judged;
    }
    const bool stopped = judged < words.size();
    if (end.how != (stopped ? outcome::stopped : outcome::input_ended) || end.error != 0) {
        return "the drill ended the wrong way";
    }
    if (drawn != judged + 1) {
        return "drew " + std::to_string(drawn) + " questions for " + std::to_string(judged) + " answers";
    }

    std::size_t at = 0;
    std::int64_t right = 0;
    std::int64_t wrong = 0;
    for (std::size_t turn = 0; turn <= judged; ++turn) {
        const entry& asked = entries[static_cast<std::size_t>(draw(bytes, turn)) % entries.size()];
        if (!expect(output, at, transcript::prompt(asked.second))) {
            return "turn " + std::to_string(turn) + " does not ask '" + asked.second + "'";
        }
        if (turn == judged) {
            break;
        }
        if (folded(words[turn]) == asked.first) {
            ++right;
            if (!expect(output, at, transcript::right)) {
                return "turn " + std::to_string(turn) + " should be judged right";
            }
        } else {
            ++wrong;
            if (!expect(output, at, transcript::wrong(asked.first))) {
                return "turn " + std::to_string(turn) + " should be judged wrong";
            }
        }
    }
    // The position must also reach the end, so extra output after the tally is a fault too.
    if (!expect(output, at, transcript::tally(right, wrong)) || at != output.size()) {
        return "the tally is not OK " + std::to_string(right) + ", ZLE " + std::to_string(wrong) + " at the end";
    }
    return {};
}
