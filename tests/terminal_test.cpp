// The built program on a pseudo-terminal, as a learner sees it: the
// terminal echoes what is typed and shows each end of line as CR LF.

#include "child.hpp"
#include "transcript.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace transcript;

// Reads the prompt that must start at `from` and gives the entry it asks.
const entry* read_prompt(child::process& p, const table& entries, std::size_t from)
{
    const std::optional<std::string> label = p.line_after(on_terminal(question), from, "\r\n");
    if (!label) {
        ADD_FAILURE() << "no prompt on the screen:\n" << p.output();
        return nullptr;
    }
    const entry* e = asked(entries, *label);
    EXPECT_NE(e, nullptr) << "unknown label '" << *label << "'";
    return e;
}

TEST(Terminal, DrillsUntilControlD)
{
    const table entries = alphabet();
    child::process p(child::options().on_terminal());

    // Nothing has been typed yet: the prompt must already be on the screen.
    const entry* first = read_prompt(p, entries, 0);
    ASSERT_NE(first, nullptr);
    std::string screen = on_terminal(prompt(first->second));
    EXPECT_EQ(p.output(), screen);

    // An empty line only moves the cursor: the drill writes nothing for it,
    // so the typed answer's echo and verdict follow at once.
    std::string typed = first->first;
    typed[0] = static_cast<char>(typed[0] - 'a' + 'A');
    p.type("\r");
    p.type(" " + typed + "\r");
    screen += "\r\n " + typed + "\r\n" + on_terminal(right);

    const entry* second = read_prompt(p, entries, screen.size());
    ASSERT_NE(second, nullptr);
    screen += on_terminal(prompt(second->second));
    p.type("nie\r");
    screen += "nie\r\n" + on_terminal(wrong(second->first));

    const entry* third = read_prompt(p, entries, screen.size());
    ASSERT_NE(third, nullptr);
    screen += on_terminal(prompt(third->second));
    p.type("\x04");
    screen += on_terminal(tally(1, 1));

    ASSERT_TRUE(p.read_to_end());
    EXPECT_EQ(p.output(), screen);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(p.errors(), "");
}

TEST(Terminal, StopWordEndsTheDrill)
{
    const table entries = alphabet();
    child::process p(child::options().on_terminal());
    const entry* first = read_prompt(p, entries, 0);
    ASSERT_NE(first, nullptr);
    p.type("end\r");
    ASSERT_TRUE(p.read_to_end());
    EXPECT_EQ(p.output(), on_terminal(prompt(first->second)) + "end\r\n" + on_terminal(tally(0, 0)));
    EXPECT_EQ(p.wait(), 0);
}

} // namespace
