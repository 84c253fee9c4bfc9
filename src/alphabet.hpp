#ifndef SPELLDRILL_ALPHABET_HPP
#define SPELLDRILL_ALPHABET_HPP

#include <array>
#include <string>
#include <utility>

// One question of the drill: the answer word first, then the prompt label
// that names the letter and the alphabet, such as {"kilo", "k anglicky"}.
using entry = std::pair<std::string, std::string>;

// The Slovak spelling alphabet for a to z at positions 0 to 25, then the
// English one for a to z at positions 26 to 51.
using table = std::array<entry, 52>;

table alphabet();

#endif
