// Writes the rows of the page's table of the two alphabets from the drill's
// own table, when the page is built: one letter to a line, its letter, its
// Slovak word and its English word, apart by tabs.

#include "alphabet.hpp"

#include <cstddef>
#include <cstdlib>
#include <iostream>

int main()
{
    const table entries = alphabet();
    for (std::size_t letter = 0; letter < letters; ++letter) {
        std::cout << entries[letter].second.front() << '\t' << entries[letter].first << '\t'
                  << entries[letters + letter].first << '\n';
    }
    std::cout.flush();
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}
