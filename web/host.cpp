// The drill in a web page: the page's host, as main is the console's. It
// gives the drill an input stream whose reads wait for the learner's next
// line from the page, and an output stream whose flush shows the text on
// the page. Waiting is Emscripten's Asyncify: the read awaits the page's
// promise as if it were an ordinary call, so the drill's loop stays as it is.

#include "alphabet.hpp"
#include "drill.hpp"

#include <emscripten.h>

#include <array>
#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>

// Waits until the learner has sent a line, then copies up to `size` bytes
// of what was sent and not yet read into `buffer`, giving their number.
EM_ASYNC_JS(int, page_read, (char* buffer, int size), {
    const bytes = await Module.terminal.next(size);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

// Shows `size` bytes of the drill's output on the page.
EM_JS(void, page_show, (const char* text, int size), {
    Module.terminal.show(HEAPU8.slice(text, text + size));
});

// Tells the page the drill's texts: its question, which the page says only
// once a drill to a screen reader, and its verdicts, by which it sets them
// apart (the line of a right answer, and the start of the line of a wrong
// one).
EM_JS(void, page_texts,
      (const char* question, int question_size, const char* right, int right_size, const char* wrong, int wrong_size), {
    Module.terminal.texts(UTF8ToString(question, question_size), UTF8ToString(right, right_size),
                      UTF8ToString(wrong, wrong_size));
});

// Tells the page that the drill has ended, and waits until the learner asks
// for a new one.
EM_ASYNC_JS(void, page_wait_for_new_drill, (), {
    await Module.terminal.ended();
});

namespace {

// How much of the learner's lines the drill takes from the page at a time
// (little, so that it asks the page again soon, and the page can take its
// turn, while it works through a long paste), and how much of its output it
// gathers before a flush shows it.
constexpr std::size_t input_size = 64;
constexpr std::size_t output_size = 1024;

// The learner's lines, as they are sent.
class page_input : public std::streambuf {
protected:
    int_type underflow() override
    {
        const int got = page_read(buffer_.data(), static_cast<int>(buffer_.size()));
        if (got <= 0) {
            return traits_type::eof();
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::array<char, input_size> buffer_{};
};

// The transcript: what is written shows on the page when it is flushed.
class page_output : public std::streambuf {
public:
    page_output() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

protected:
    int_type overflow(int_type c) override
    {
        sync();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            sputc(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        if (pptr() > pbase()) {
            page_show(pbase(), static_cast<int>(pptr() - pbase()));
            setp(buffer_.data(), buffer_.data() + buffer_.size());
        }
        return 0;
    }

private:
    std::array<char, output_size> buffer_{};
};

} // namespace

int main()
{
    const table entries = alphabet();
    page_texts(texts::question.data(), static_cast<int>(texts::question.size()), texts::right.data(),
               static_cast<int>(texts::right.size()), texts::wrong.data(), static_cast<int>(texts::wrong.size()));

    const std::function<int()> draw = clock_seeded_draws();
    // Each drill reads and writes through streams of its own, so that what
    // was typed after one drill's "end" is not read by the next.
    for (;;) {
        page_input input;
        page_output output;
        std::istream in(&input);
        std::ostream out(&output);
        in.tie(&out);
        drill(entries, in, out, draw);
        page_wait_for_new_drill();
    }
}
