#ifndef SPELLDRILL_CHECK_SESSION_HPP
#define SPELLDRILL_CHECK_SESSION_HPP

#include <string>
#include <string_view>

// Runs the drill with `bytes` as its input and with draws taken from the
// same bytes, and checks what must hold for any input: the output is a
// sequence of whole turns asking the drawn entries, each verdict is the
// right one for its word, one turn is judged for each word before the stop
// word, and the tally counts those verdicts. Returns what went wrong, or an
// empty string when all of it holds.
std::string check_session(std::string_view bytes);

#endif
