#include "drill.hpp"
#include "transcript.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

using transcript::prompt;
using transcript::right;
using transcript::tally;
using transcript::wrong;

// Hands out the given numbers in turn, starting again at the first when
// they run out.
std::function<int()> sequence(std::vector<int> numbers)
{
    return [numbers = std::move(numbers), next = std::size_t{0}]() mutable {
        return numbers[next++ % numbers.size()];
    };
}

// What the drill left unread in its input.
std::string unread_in(std::istream& in)
{
    in.clear();
    std::ostringstream rest;
    rest << in.rdbuf();
    return rest.str();
}

struct run_result {
    outcome how;
    std::string output;
    std::string unread;
};

run_result run(const std::string& input, std::vector<int> draws)
{
    const table entries = alphabet();
    std::istringstream in(input);
    std::ostringstream out;
    const ending end = drill(entries, in, out, sequence(std::move(draws)));
    EXPECT_EQ(end.error, 0);
    return {end.how, out.str(), unread_in(in)};
}

TEST(Convert, FoldsOnlyAsciiCapitals)
{
    for (int value = 0; value < 256; ++value) {
        char c = static_cast<char>(value);
        convert{}(c);
        const int expected = value >= 'A' && value <= 'Z' ? value - 'A' + 'a' : value;
        EXPECT_EQ(static_cast<unsigned char>(c), expected) << "byte " << value;
    }
}

struct transcript_case {
    const char* name;
    std::string input;
    std::vector<int> draws;
    std::string output;
};

TEST(Drill, WritesTheExpectedTranscript)
{
    const std::vector<transcript_case> cases = {
        {"stop word first", "end\n", {36}, prompt("k anglicky") + tally(0, 0)},
        {"right in lower case", "kilo\nend\n", {36, 5}, prompt("k anglicky") + right + prompt("f slovensky") + tally(1, 0)},
        {"right in capitals", "KAROL\nend\n", {10, 5}, prompt("k slovensky") + right + prompt("f slovensky") + tally(1, 0)},
        {"right capitalised", "Karol\nend\n", {10, 5}, prompt("k slovensky") + right + prompt("f slovensky") + tally(1, 0)},
        {"wrong shows the expected word", "kilo\nend\n", {10, 5},
         prompt("k slovensky") + wrong("karol") + prompt("f slovensky") + tally(0, 1)},
        {"stop word in capitals is an answer", "END\nEnd\neNd\nend\n", {36},
         prompt("k anglicky") + wrong("kilo") + prompt("k anglicky") + wrong("kilo") + prompt("k anglicky") + wrong("kilo") +
             prompt("k anglicky") + tally(0, 3)},
        {"stop word only as a whole word", "endx\nend.\nend\n", {4},
         prompt("e slovensky") + wrong("emil") + prompt("e slovensky") + wrong("emil") + prompt("e slovensky") + tally(0, 2)},
        {"near misses are wrong", "kilox\nkil\nkiloo\nxkilo\nKILO\nend\n", {36},
         prompt("k anglicky") + wrong("kilo") + prompt("k anglicky") + wrong("kilo") + prompt("k anglicky") + wrong("kilo") +
             prompt("k anglicky") + wrong("kilo") + prompt("k anglicky") + right + prompt("k anglicky") + tally(1, 4)},
        {"the longest word with a letter added is wrong", "svatopluk svatopluks SVATOPLUKX end", {18},
         prompt("s slovensky") + right + prompt("s slovensky") + wrong("svatopluk") + prompt("s slovensky") +
             wrong("svatopluk") + prompt("s slovensky") + tally(1, 2)},
        {"words of a few MiB are one answer each", "kilo" + std::string(3 << 20, 'O') + " end" + std::string(3 << 20, 'd') + " kilo end", {36},
         prompt("k anglicky") + wrong("kilo") + prompt("k anglicky") + wrong("kilo") + prompt("k anglicky") + right +
             prompt("k anglicky") + tally(1, 2)},
        {"white space of every kind is skipped", "\n\n \t\v\f\r\n  golf \r\n\t\nend", {32, 32},
         prompt("g anglicky") + right + prompt("g anglicky") + tally(1, 0)},
        {"two words on one line answer two turns", "golf hotel\nend\n", {32, 33, 0},
         prompt("g anglicky") + right + prompt("h anglicky") + right + prompt("a SK") + tally(2, 0)},
        {"x ray is two answers", "x ray\nx-ray\nend\n", {49},
         prompt("x anglicky") + wrong("x-ray") + prompt("x anglicky") + wrong("x-ray") + prompt("x anglicky") + right +
             prompt("x anglicky") + tally(1, 2)},
        {"bytes outside ASCII never match", "\xc1" "DAM\n\xe1" "dam\nADAM\nend\n", {0},
         prompt("a SK") + wrong("adam") + prompt("a SK") + wrong("adam") + prompt("a SK") + right + prompt("a SK") +
             tally(1, 2)},
        {"a word with a NUL byte is judged", std::string("ki\0lo end", 9), {36},
         prompt("k anglicky") + wrong("kilo") + prompt("k anglicky") + tally(0, 1)},
        {"draws are reduced by the table size", "kilo kilo kilo end", {36, 52 * 1000 + 36, 2147483608, 0},
         prompt("k anglicky") + right + prompt("k anglicky") + right + prompt("k anglicky") + right + prompt("a SK") +
             tally(3, 0)},
        {"the first and the last entry are asked", "adam zulu adam x end", {0, 51, 52, 103, 2147483647},
         prompt("a SK") + right + prompt("z anglicky") + right + prompt("a SK") + right + prompt("z anglicky") +
             wrong("zulu") + prompt("x slovensky") + tally(3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const run_result result = run(c.input, c.draws);
        EXPECT_EQ(result.how, outcome::stopped);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(Drill, NeverReadsPastTheStopWord)
{
    const run_result result = run("golf end karol\nmore\n", {32, 10});
    EXPECT_EQ(result.how, outcome::stopped);
    EXPECT_EQ(result.output, prompt("g anglicky") + right + prompt("k slovensky") + tally(1, 0));
    EXPECT_EQ(result.unread, " karol\nmore\n");
}

TEST(Drill, EndOfInputWritesTheTally)
{
    const std::vector<transcript_case> cases = {
        {"no input at all", "", {7}, prompt("h slovensky") + tally(0, 0)},
        {"only white space", " \n\t\n", {7}, prompt("h slovensky") + tally(0, 0)},
        {"last word without an end of line", "kilo\nkarol", {36, 10, 5},
         prompt("k anglicky") + right + prompt("k slovensky") + right + prompt("f slovensky") + tally(2, 0)},
        {"mid-session", "kilo\nkarol\n", {36, 36, 5},
         prompt("k anglicky") + right + prompt("k anglicky") + wrong("kilo") + prompt("f slovensky") + tally(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const run_result result = run(c.input, c.draws);
        EXPECT_EQ(result.how, outcome::input_ended);
        EXPECT_EQ(result.output, c.output);
    }
}

// What a source that cannot be read throws: a type of its own, so that a
// test can tell it from the stream's std::ios::failure.
struct device_lost {};

// Serves the given text, then fails as a device that cannot be read.
class unreadable_after : public std::streambuf {
public:
    explicit unreadable_after(std::string text) : text_(std::move(text))
    {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override
    {
        errno = EIO;
        throw device_lost{};
    }

private:
    std::string text_;
};

TEST(Drill, ReadFailureWritesTheTally)
{
    struct read_case {
        const char* name;
        std::string text;
        std::string output;
    };
    const std::vector<read_case> cases = {
        {"before any word", "", prompt("k anglicky") + tally(0, 0)},
        {"between words", "kilo ", prompt("k anglicky") + right + prompt("k anglicky") + tally(1, 0)},
        {"inside a word", "kilo ki", prompt("k anglicky") + right + prompt("k anglicky") + tally(1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const table entries = alphabet();
        unreadable_after buffer(c.text);
        std::istream in(&buffer);
        std::ostringstream out;
        const ending end = drill(entries, in, out, sequence({36}));
        EXPECT_EQ(end.how, outcome::read_failed);
        EXPECT_EQ(end.error, EIO);
        EXPECT_EQ(out.str(), c.output);
    }
}

// Takes the first `room` bytes written to it and fails every write after.
class full_after : public std::streambuf {
public:
    explicit full_after(std::size_t room) : room_(room) {}
    [[nodiscard]] const std::string& written() const { return written_; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        if (written_.size() == room_) {
            errno = ENOSPC;
            return traits_type::eof();
        }
        written_.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    std::size_t room_;
    std::string written_;
};

TEST(Drill, StopsAtTheFirstFailedWrite)
{
    const std::string first_turn = prompt("k anglicky") + right;
    const std::string second_prompt = prompt("k anglicky");
    struct write_case {
        const char* name;
        std::size_t room;
        std::string unread;
    };
    const std::vector<write_case> cases = {
        {"first prompt", 0, "kilo kilo end"},
        {"inside the first prompt", 20, "kilo kilo end"},
        {"verdict", second_prompt.size() + 3, " kilo end"},
        {"second prompt", first_turn.size() + 5, " kilo end"},
        {"tally", first_turn.size() * 2 + second_prompt.size() + 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const table entries = alphabet();
        std::istringstream in("kilo kilo end");
        full_after buffer(c.room);
        std::ostream out(&buffer);
        const ending end = drill(entries, in, out, sequence({36}));
        EXPECT_EQ(end.how, outcome::write_failed);
        EXPECT_EQ(end.error, ENOSPC);
        EXPECT_EQ(buffer.written().size(), c.room);
        EXPECT_EQ(unread_in(in), c.unread);
    }
}

// Holds every byte written to it, as a stream's buffer does, and fails when
// it is flushed once it holds more than `room` bytes.
class flush_fails_after : public std::streambuf {
public:
    explicit flush_fails_after(std::size_t room) : room_(room) {}
    [[nodiscard]] const std::string& held() const { return held_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            held_.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return held_.size() > room_ ? -1 : 0; }

private:
    std::size_t room_;
    std::string held_;
};

TEST(Drill, FailsWhenTheTallyCannotBeFlushed)
{
    const table entries = alphabet();
    std::istringstream in("kilo end");
    const std::string asked = prompt("k anglicky") + right + prompt("k anglicky");
    flush_fails_after buffer(asked.size());
    std::ostream out(&buffer);
    EXPECT_EQ(drill(entries, in, out, sequence({36})).how, outcome::write_failed);
    EXPECT_EQ(buffer.held(), asked + tally(1, 0));
}

TEST(ReadWord, KeepsOnlyTheStartOfALongWord)
{
    std::istringstream in("  " + std::string(4 << 20, 'x') + "yz\tnext");
    std::string word = "old";
    ASSERT_TRUE(read_word(in, word, 10));
    EXPECT_EQ(word, std::string(10, 'x'));
    EXPECT_LT(word.capacity(), 64U);
    EXPECT_EQ(unread_in(in), "\tnext");
}

TEST(ReadWord, ReadsAsExtractionDoes)
{
    struct state_case {
        const char* text;
        std::streamsize width;
        std::ios::iostate state;
        std::string word;
        std::string unread;
    };
    const std::vector<state_case> cases = {
        {"word rest", 0, std::ios::goodbit, "word", " rest"},
        {"\n word", 0, std::ios::eofbit, "word", ""},
        {"", 0, std::ios::eofbit | std::ios::failbit, "old", ""},
        {" \t\n", 0, std::ios::eofbit | std::ios::failbit, "old", ""},
        {"  abcdef rest", 3, std::ios::goodbit, "abc", "def rest"},
        {"ab cd", 3, std::ios::goodbit, "ab", " cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream mine(c.text);
        std::istringstream standard(c.text);
        mine.width(c.width);
        standard.width(c.width);
        std::string word = "old";
        std::string expected = "old";
        read_word(mine, word, 10);
        standard >> expected;
        EXPECT_EQ(mine.rdstate(), c.state);
        EXPECT_EQ(standard.rdstate(), c.state);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(expected, c.word);
        EXPECT_EQ(mine.width(), 0);
        EXPECT_EQ(standard.width(), 0);
        EXPECT_EQ(unread_in(mine), c.unread);
        EXPECT_EQ(unread_in(standard), c.unread);
    }
}

TEST(ReadWord, ThrowsAsExtractionDoes)
{
    // With failbit in the exceptions mask, finding no word throws the
    // stream's own failure.
    std::istringstream mine(" ");
    std::istringstream standard(" ");
    mine.exceptions(std::ios::failbit);
    standard.exceptions(std::ios::failbit);
    std::string word;
    EXPECT_THROW(read_word(mine, word, 10), std::ios::failure);
    EXPECT_THROW(standard >> word, std::ios::failure);
    EXPECT_EQ(mine.rdstate(), standard.rdstate());

    // With badbit in it, a source that throws passes on its own exception,
    // not a new one.
    unreadable_after mine_buffer("ki");
    unreadable_after standard_buffer("ki");
    std::istream failing(&mine_buffer);
    std::istream standard_failing(&standard_buffer);
    failing.exceptions(std::ios::badbit);
    standard_failing.exceptions(std::ios::badbit);
    EXPECT_THROW(read_word(failing, word, 10), device_lost);
    EXPECT_THROW(standard_failing >> word, device_lost);
    EXPECT_EQ(failing.rdstate(), std::ios::badbit);
    EXPECT_EQ(standard_failing.rdstate(), std::ios::badbit);
}

TEST(Tally, PrintsCountsBeyondThirtyTwoBits)
{
    std::ostringstream out;
    write_tally(out, {4294967296, 2147483648});
    EXPECT_EQ(out.str(), "Vysledy:\nOK  4294967296\nZLE 2147483648\n");
}

} // namespace
