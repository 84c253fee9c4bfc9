// Writes what the page's two tables take from the drill, when the page is
// built, into the two files named on its command line:
//
// - the table of the two alphabets: one letter to a line, its letter, its
//   Slovak word and its English word, apart by tabs;
// - the drill's texts that the table of its messages in English shows, one
//   to a line, its name and the text, apart by a tab: the question, the
//   labels of k in either alphabet and of a in the Slovak one, the
//   verdicts (the wrong one with the expected word of k in the Slovak
//   alphabet), the tally's heading and its labels, without their line ends
//   and blanks.
//
//     tables ALPHABETS TEXTS

#include "alphabet.hpp"
#include "drill.hpp"

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto end = text.find_last_not_of(" \n");
    return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

bool written(std::ofstream& out, const char* name)
{
    out.close();
    if (!out) {
        std::cerr << "tables: cannot write " << name << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::span arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 3) {
        std::cerr << "usage: tables ALPHABETS TEXTS\n";
        return EXIT_FAILURE;
    }
    const table entries = alphabet();
    std::ofstream rows(arguments[1]);
    for (std::size_t letter = 0; letter < letters; ++letter) {
        rows << entries[letter].second.front() << '\t' << entries[letter].first << '\t'
             << entries[letters + letter].first << '\n';
    }
    // k is the eleventh letter.
    const std::size_t k = 10;
    std::ofstream said(arguments[2]);
    said << "question\t" << trimmed(texts::question) << '\n'
         << "slovak\t" << entries[k].second << '\n'
         << "english\t" << entries[letters + k].second << '\n'
         << "first\t" << entries[0].second << '\n'
         << "right\t" << trimmed(texts::right) << '\n'
         << "wrong\t" << texts::wrong << entries[k].first << '\n'
         << "word\t" << entries[k].first << '\n'
         << "tally\t" << trimmed(texts::tally) << '\n'
         << "tally_right\t" << trimmed(texts::tally_right) << '\n'
         << "tally_wrong\t" << trimmed(texts::tally_wrong) << '\n';
    return written(rows, arguments[1]) && written(said, arguments[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
}
