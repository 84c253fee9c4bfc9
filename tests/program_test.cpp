// The built program, driven through pipes: a whole scripted session, and
// every way its input can end and its output can fail.

#include "child.hpp"
#include "transcript.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace transcript;

// The text as the program under test writes it: with CR LF line ends from
// a Windows build.
std::string shown(std::string_view text)
{
    return child::writes_crlf() ? on_terminal(text) : std::string(text);
}

// Reads the next prompt, which must start at `from`, and gives its label.
std::string next_label(child::process& p, std::size_t from)
{
    const std::optional<std::string> label = p.line_after(shown(question), from, shown("\n"));
    if (!label) {
        ADD_FAILURE() << "no prompt after " << p.output().size() << " bytes:\n" << p.output();
        return {};
    }
    return *label;
}

// The output holds one prompt for a known entry, then the tally of nothing.
testing::AssertionResult asked_once_then_tallied(const std::string& output)
{
    const table entries = alphabet();
    for (const entry& e : entries) {
        if (output == prompt(e.second) + tally(0, 0)) {
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "unexpected output:\n" << output;
}

// What the scripted learner types in a given turn: the word as listed, in
// capitals, a wrong word, or capitalised, in turn.
std::string answer_for(const entry& e, int turn)
{
    std::string answer = e.first;
    switch (turn % 4) {
    case 1:
        for (char& c : answer) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        break;
    case 2:
        answer = "nie";
        break;
    case 3:
        answer[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
        break;
    default:
        break;
    }
    return answer;
}

TEST(Program, AnswersEachPromptThroughPipes)
{
    child::process p({});
    const table entries = alphabet();
    std::string expected;
    int right_count = 0;
    int wrong_count = 0;
    for (int turn = 0; turn < 12; ++turn) {
        const std::string label = next_label(p, expected.size());
        const entry* e = asked(entries, label);
        ASSERT_NE(e, nullptr) << "unknown label '" << label << "'";
        expected += shown(prompt(label));
        ASSERT_EQ(p.output(), expected);

        const std::string answer = answer_for(*e, turn);
        p.type("  " + answer + "\n");
        if (answer == "nie") {
            expected += shown(wrong(e->first));
            ++wrong_count;
        } else {
            expected += shown(right);
            ++right_count;
        }
    }
    const std::string label = next_label(p, expected.size());
    expected += shown(prompt(label));
    p.type("end\n");
    expected += shown(tally(right_count, wrong_count));

    ASSERT_TRUE(p.read_to_end());
    EXPECT_EQ(p.output(), expected);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(p.errors(), "");
}

TEST(Program, EndsWithTheRightStatus)
{
    struct run_case {
        const char* name;
        child::options how;
        std::string input;
        int status;
        std::string errors;
    };
    const std::vector<run_case> cases = {
        {"stop word", {}, "end\n", 0, ""},
        {"arguments are ignored", child::options().with_args({"--help", "-x", "end"}), "end\n", 0, ""},
        {"end of input", {}, "", 0, ""},
        {"input is a directory", child::options().reading(child::stream::file("/")), "", 1, "spelldrill: read error: Is a directory\n"},
        {"input is closed", child::options().reading(child::stream::none()), "", 1, "spelldrill: read error: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        child::process p(c.how);
        if (c.how.input.how == child::stream::kind::pipe) {
            p.type(c.input);
            p.close_input();
        }
        ASSERT_TRUE(p.read_to_end());
        EXPECT_TRUE(asked_once_then_tallied(p.output()));
        EXPECT_EQ(p.wait(), c.status);
        EXPECT_EQ(p.errors(), c.errors);
    }
}

TEST(Program, FailsAtOnceWhenOutputIsLost)
{
    // The input stays open and empty: a program that went on to read it
    // would hang instead of reporting the failed write.
    struct lost_case {
        const char* name;
        child::options how;
        std::string errors;
    };
    const std::vector<lost_case> cases = {
        {"full device", child::options().writing(child::stream::file("/dev/full")), "spelldrill: write error: No space left on device\n"},
        {"reader gone", child::options().writing(child::stream::without_reader()).sigpipe_ignored(),
         "spelldrill: write error: Broken pipe\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        child::process p(c.how);
        EXPECT_EQ(p.wait(), 1);
        EXPECT_EQ(p.errors(), c.errors);
    }
}

} // namespace
