#include "drill.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

void convert::operator()(char& c) const
{
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void write_tally(std::ostream& out, const score& tally)
{
    out << "Vysledy:\n"
        << "OK  " << tally.right << '\n'
        << "ZLE " << tally.wrong << '\n';
}

outcome drill(const table& entries, std::istream& in, std::ostream& out, const std::function<int()>& draw)
{
    constexpr std::string_view stop_word = "end";
    const auto size = static_cast<std::int32_t>(entries.size());
    score tally;
    std::string answer;
    outcome result = outcome::stopped;

    for (;;) {
        const std::int32_t position = draw() % size;
        const entry& asked = entries[static_cast<std::size_t>(position)];

        out << "Napiste slovo hlasky pre pismeno:\n" << asked.second << std::endl;
        // Once the learner can no longer see the questions, reading more
        // answers would only judge them blind.
        if (!out) {
            return outcome::write_failed;
        }

        if (!(in >> answer)) {
            result = in.bad() ? outcome::read_failed : outcome::input_ended;
            break;
        }
        // The stop word is matched as typed, before folding, so "End" is an
        // answer like any other.
        if (answer == stop_word) {
            break;
        }

        std::for_each(answer.begin(), answer.end(), convert{});
        if (answer == asked.first) {
            ++tally.right;
            out << "Spravne !\n";
        } else {
            ++tally.wrong;
            out << "ZLE !, zodpovedajuca znacka je: " << asked.first << '\n';
        }
        out << std::endl << std::endl;
        if (!out) {
            return outcome::write_failed;
        }
    }

    write_tally(out, tally);
    out.flush();
    return out ? result : outcome::write_failed;
}
