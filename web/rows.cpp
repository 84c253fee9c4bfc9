// Writes the rows of the page's table of the two alphabets from the drill's
// own table, when the page is built, into the file named on its command
// line: one letter to a line, its letter, its Slovak word and its English
// word, apart by tabs.
//
//     rows FILE

#include "alphabet.hpp"

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <span>

int main(int argc, char** argv)
{
    const std::span arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 2) {
        std::cerr << "usage: rows FILE\n";
        return EXIT_FAILURE;
    }
    std::ofstream out(arguments[1]);
    const table entries = alphabet();
    for (std::size_t letter = 0; letter < letters; ++letter) {
        out << entries[letter].second.front() << '\t' << entries[letter].first << '\t' << entries[letters + letter].first
            << '\n';
    }
    out.close();
    if (!out) {
        std::cerr << "rows: cannot write " << arguments[1] << '\n';
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
