#include "alphabet.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <set>
#include <string>

namespace {

// The two spelling alphabets as a learner's reference card lists them.
constexpr std::array<const char*, 26> slovak = {
    "adam",  "bozena", "cyril",  "david",  "emil",      "frantisek", "gustav", "helena", "ivan",
    "jozef", "karol",  "ludvik", "maria",  "norbert",   "otakar",    "peter",  "quido",  "rudolf",
    "svatopluk", "tomas", "urban", "vaclav", "dvojve", "xaver", "ypsilon", "zuzana",
};
constexpr std::array<const char*, 26> english = {
    "alpha", "bravo", "charlie", "delta",  "echo",    "foxtrot", "golf",   "hotel", "india",
    "juliett", "kilo", "lima",   "mike",   "november", "oscar",  "papa",   "quebec", "romeo",
    "sierra", "tango", "uniform", "victor", "whisky", "x-ray", "yankee", "zulu",
};

TEST(Alphabet, HoldsTheSlovakThenTheEnglishList)
{
    const table entries = alphabet();
    ASSERT_EQ(entries.size(), 52U);
    for (std::size_t letter = 0; letter < letters; ++letter) {
        const std::string name(1, static_cast<char>('a' + letter));
        SCOPED_TRACE("letter " + name);
        EXPECT_EQ(entries[letter].first, slovak[letter]);
        EXPECT_EQ(entries[letter].second, letter == 0 ? "a SK" : name + " slovensky");
        EXPECT_EQ(entries[letters + letter].first, english[letter]);
        EXPECT_EQ(entries[letters + letter].second, name + " anglicky");
    }
    EXPECT_EQ(entries.back(), entry("zulu", "z anglicky"));
}

TEST(Alphabet, WordsAndLabelsAreAllDifferent)
{
    std::set<std::string> words;
    std::set<std::string> labels;
    for (const auto& [word, label] : alphabet()) {
        words.insert(word);
        labels.insert(label);
    }
    EXPECT_EQ(words.size(), 52U);
    EXPECT_EQ(labels.size(), 52U);
}

TEST(Alphabet, AnswerWordsCanBeMatchedAfterFolding)
{
    // Typed words are folded to lower case before they are compared, so an
    // answer word with a capital, a blank or a byte outside ASCII could
    // never be answered right.
    for (const auto& [word, label] : alphabet()) {
        SCOPED_TRACE(label);
        ASSERT_FALSE(word.empty());
        for (const char c : word) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << "byte " << static_cast<int>(c);
        }
    }
}

} // namespace
