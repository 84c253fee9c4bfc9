#include "alphabet.hpp"
#include "build_path.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// The rows of a file's alphabet table, each as letter, Slovak word and
// English word, found by a pattern with those three groups.
std::vector<std::array<std::string, 3>> table_rows(const char* path, const std::regex& row)
{
    std::ifstream file(build_path(path));
    EXPECT_TRUE(file) << "cannot read " << path;
    std::vector<std::array<std::string, 3>> rows;
    std::smatch m;
    for (std::string line; std::getline(file, line);) {
        if (std::regex_match(line, m, row)) {
            rows.push_back({m[1], m[2], m[3]});
        }
    }
    return rows;
}

TEST(Alphabet, TheReadmesAndTheManualsListTheSameTable)
{
    const table entries = alphabet();
    struct document {
        const char* path;
        std::regex row;
        std::string hyphen;
    };
    const std::regex markdown_row(R"(\| ([a-z]) \| ([^ |]+) \| ([^ |]+) \|)");
    const std::regex troff_row("([a-z])\t([^\t]+)\t([^\t]+)");
    const std::vector<document> documents = {
        {SPELLDRILL_README, markdown_row, "-"},
        {SPELLDRILL_README_SK, markdown_row, "-"},
        {SPELLDRILL_MANUAL, troff_row, "\\-"},
        {SPELLDRILL_MANUAL_SK, troff_row, "\\-"},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.path);
        const auto rows = table_rows(d.path, d.row);
        ASSERT_EQ(rows.size(), letters);
        for (std::size_t letter = 0; letter < letters; ++letter) {
            const entry& slovak_entry = entries[letter];
            const entry& english_entry = entries[letters + letter];
            // The manual writes a hyphen as troff's \-.
            const auto typed = [&](std::string word) {
                for (auto at = word.find('-'); at != std::string::npos; at = word.find('-', at + d.hyphen.size())) {
                    word.replace(at, 1, d.hyphen);
                }
                return word;
            };
            EXPECT_EQ(rows[letter][0], slovak_entry.second.substr(0, 1));
            EXPECT_EQ(rows[letter][0], english_entry.second.substr(0, 1));
            EXPECT_EQ(rows[letter][1], typed(slovak_entry.first));
            EXPECT_EQ(rows[letter][2], typed(english_entry.first));
        }
    }
}

} // namespace
