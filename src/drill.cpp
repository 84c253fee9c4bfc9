#include "drill.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <istream>
#include <locale>
#include <ostream>
#include <string>
#include <string_view>

void convert::operator()(char& c) const
{
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::istream& read_word(std::istream& in, std::string& word, std::size_t keep)
{
    using traits = std::istream::traits_type;
    // The sentry writes out the tied output; the white space is skipped
    // here, where a source that throws is caught, since not every standard
    // library's sentry catches what it throws while skipping.
    const std::istream::sentry ready(in, true);
    if (!ready) {
        return in;
    }
    // A width set on the stream bounds the word, for this read alone.
    const std::streamsize width = in.width();
    const std::size_t most = width > 0 ? static_cast<std::size_t>(width) : word.max_size();
    in.width(0);
    const auto& classes = std::use_facet<std::ctype<char>>(in.getloc());
    const auto blank = [&](traits::int_type c) {
        return classes.is(std::ctype_base::space, traits::to_char_type(c));
    };
    std::ios::iostate state = std::ios::goodbit;
    std::size_t extracted = 0;
    try {
        std::streambuf& source = *in.rdbuf();
        auto c = source.sgetc();
        if ((in.flags() & std::ios::skipws) != 0) {
            while (!traits::eq_int_type(c, traits::eof()) && blank(c)) {
                c = source.snextc();
            }
        }
        if (!traits::eq_int_type(c, traits::eof())) {
            word.clear();
        }
        for (; extracted < most; c = source.snextc()) {
            if (traits::eq_int_type(c, traits::eof()) || blank(c)) {
                break;
            }
            if (word.size() < keep) {
                word.push_back(traits::to_char_type(c));
            }
            ++extracted;
        }
        if (traits::eq_int_type(c, traits::eof())) {
            state |= std::ios::eofbit;
        }
    } catch (...) {
        // A source that throws is one that cannot be read. The stream says
        // so, and when its exceptions mask asks for it, the source's own
        // exception goes on to the caller.
        try {
            in.setstate(std::ios::badbit);
        } catch (const std::ios::failure&) {
            // The state is set before setstate throws; the exception to
            // pass on is the source's.
        }
        if ((in.exceptions() & std::ios::badbit) != 0) {
            throw;
        }
        return in;
    }
    if (extracted == 0) {
        state |= std::ios::failbit;
    }
    in.setstate(state);
    return in;
}

std::function<int()> clock_seeded_draws()
{
    // The questions need only vary from one run to the next, not be hard
    // to predict, so the C library's generator seeded from the clock serves.
    std::srand(static_cast<unsigned>(std::time(nullptr))); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    return [] {
        return std::rand(); // NOLINT(cert-msc30-c,cert-msc50-cpp)
    };
}

void write_tally(std::ostream& out, const score& tally)
{
    out << texts::tally << texts::tally_right << tally.right << '\n' << texts::tally_wrong << tally.wrong << '\n';
}

ending drill(const table& entries, std::istream& in, std::ostream& out, const std::function<int()>& draw)
{
    const auto size = static_cast<std::int32_t>(entries.size());
    // A word longer than every answer word and the stop word can match
    // neither, so one character more than the longest of them is all of a
    // word that the drill has to keep to judge it.
    const std::size_t longest = std::max_element(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
                                    return a.first.size() < b.first.size();
                                })->first.size();
    const std::size_t keep = std::max(longest, texts::stop_word.size()) + 1;
    score tally;
    std::string answer;
    outcome how = outcome::stopped;
    int read_error = 0;

    for (;;) {
        const std::int32_t position = draw() % size;
        const entry& asked = entries[static_cast<std::size_t>(position)];

        // errno is cleared before each step, so that a failure reports what
        // its own call left there and not something older.
        errno = 0;
        out << texts::question << asked.second << std::endl;
        // Once the learner can no longer see the questions, reading more
        // answers would only judge them blind.
        if (!out) {
            return {outcome::write_failed, errno};
        }

        if (!read_word(in, answer, keep)) {
            how = in.bad() ? outcome::read_failed : outcome::input_ended;
            read_error = errno;
            break;
        }
        // The stop word is matched as typed, before folding, so "End" is an
        // answer like any other.
        if (answer == texts::stop_word) {
            break;
        }

        std::for_each(answer.begin(), answer.end(), convert{});
        if (answer == asked.first) {
            ++tally.right;
            out << texts::right;
        } else {
            ++tally.wrong;
            out << texts::wrong << asked.first << '\n';
        }
        out << std::endl << std::endl;
        if (!out) {
            return {outcome::write_failed, errno};
        }
    }

    errno = 0;
    write_tally(out, tally);
    out.flush();
    if (!out) {
        return {outcome::write_failed, errno};
    }
    return {how, read_error};
}
