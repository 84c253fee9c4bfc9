#ifndef SPELLDRILL_ALPHABET_HPP
#define SPELLDRILL_ALPHABET_HPP

#include <array>
#include <cstddef>
#include <string>
#include <utility>

// One question of the drill: the answer word first, then the prompt label
// that names the letter and the alphabet, such as {"kilo", "k anglicky"}.
using entry = std::pair<std::string, std::string>;

// The number of letters, a to z, that each spelling alphabet names.
inline constexpr std::size_t letters = 26;

// The Slovak spelling alphabet for a to z at positions 0 to 25, then the
// English one for a to z at positions 26 to 51.
inline constexpr std::size_t table_size = 2 * letters;
using table = std::array<entry, table_size>;

table alphabet();

#endif
