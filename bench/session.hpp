#ifndef SPELLDRILL_BENCH_SESSION_HPP
#define SPELLDRILL_BENCH_SESSION_HPP

#include "alphabet.hpp"

#include <cstddef>
#include <string>

// A scripted session: `answers` words, two right for every wrong one (when
// the drill happens to ask them), then the stop word.
inline std::string scripted_session(std::size_t answers)
{
    const table entries = alphabet();
    std::string text;
    for (std::size_t i = 0; i < answers; ++i) {
        text += i % 3 == 2 ? std::string("nie") : entries[i % entries.size()].first;
        text += '\n';
    }
    return text + "end\n";
}

#endif
