#ifndef SPELLDRILL_TESTS_CHILD_HPP
#define SPELLDRILL_TESTS_CHILD_HPP

// Runs the built program as a child process and talks to it through pipes
// or a pseudo-terminal. Every wait is bounded: a program that hangs fails
// the test that waits for it.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace child {

using clock = std::chrono::steady_clock;

// How long any one wait for the program may take before the test fails.
inline constexpr std::chrono::seconds patience{20};

// Where the child's standard input or output comes from or goes to.
struct stream {
    enum class kind { pipe, path, closed, widowed_pipe };
    kind how = kind::pipe;
    std::string path; // for kind::path

    static stream from_pipe() { return {}; }
    static stream file(std::string p) { return {kind::path, std::move(p)}; }
    static stream none() { return {kind::closed, {}}; }
    // A pipe whose reading end is closed before the child starts.
    static stream without_reader() { return {kind::widowed_pipe, {}}; }
};

struct options {
    std::vector<std::string> args;
    stream input = stream::from_pipe();
    stream output = stream::from_pipe();
    bool ignore_sigpipe = false;
    bool terminal = false; // standard input and output on one pseudo-terminal

    options& with_args(std::vector<std::string> words)
    {
        args = std::move(words);
        return *this;
    }
    options& reading(stream s)
    {
        input = std::move(s);
        return *this;
    }
    options& writing(stream s)
    {
        output = std::move(s);
        return *this;
    }
    options& sigpipe_ignored()
    {
        ignore_sigpipe = true;
        return *this;
    }
    options& on_terminal()
    {
        terminal = true;
        return *this;
    }
};

class process {
public:
    explicit process(const options& how);
    ~process();
    process(const process&) = delete;
    process& operator=(const process&) = delete;

    // Writes all of text to the child's standard input.
    void type(std::string_view text) const;
    // Closes the child's standard input, so that it reads end of input.
    void close_input();

    // Reads the child's output until it holds needle after position `from`;
    // returns false on end of output or when patience runs out.
    bool read_until(std::string_view needle, std::size_t from = 0);
    // Reads until the output holds `head` after position `from`, followed by
    // a line that ends in `end_of_line`, and gives that line; nothing on end
    // of output or when patience runs out.
    std::optional<std::string> line_after(std::string_view head, std::size_t from, std::string_view end_of_line);
    // Reads until the child closes its output; false when patience runs out.
    bool read_to_end();
    // Everything the child has written to its output so far, in order.
    [[nodiscard]] const std::string& output() const { return output_; }
    // What the child wrote to standard error, read after it has ended.
    [[nodiscard]] std::string errors() const;

    // The exit status, or nothing if the child did not exit normally within
    // patience (it is then killed).
    std::optional<int> wait();

private:
    void start_on_terminal(std::vector<char*>& argv, int errors);
    void start_on_pipes(const options& how, std::vector<char*>& argv, int errors);
    // Reads what is there on fd into `into`; false at its end or deadline.
    static bool read_some(int fd, std::string& into, clock::time_point deadline);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_fd_ = -1;
    int errors_ = -1;
    std::string output_;
};

// The path of the program under test: SPELLDRILL_PROGRAM in the
// environment, or else the program this build made.
std::string program();

// Whether the program ends its lines with CR LF, as a Windows build does:
// SPELLDRILL_EOL=crlf in the environment says so.
bool writes_crlf();

} // namespace child

#endif
