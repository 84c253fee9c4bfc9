/*
 * Starts a program as a child process, on a pseudo-terminal or on pipes, and lets a test type to
 * it, read its output and collect its exit status. The constructor prepares the arguments, forks
 * and keeps the parent's descriptors, with standard error on a pipe of its own. Output gathers in
 * output_, which the reading methods search from an offset the caller gives. Waits for output or
 * exit are bounded by patience, and pid_ becomes -1 once the child has been collected.
 */
#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

namespace child {

namespace {

// Reads errno, so it must be called straight after the call that failed.
[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

struct pipe_ends {
    int read = -1;
    int write = -1;
};

pipe_ends make_pipe()
{
    std::array<int, 2> ends{};
    // Without close-on-exec the program would inherit the write end of its own input pipe and
    // never see end of input after close_input. Copies made by dup2 do not carry the flag, so the
    // standard streams survive exec.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    return {ends[0], ends[1]};
}

void close_fd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        // Marks the descriptor as closed, so closing it again does nothing.
        fd = -1;
    }
}

// The rest run in the child, between fork and exec, where a failure can
// only end the child.

// Puts `source` on `target`, or closes `target` when source is negative.
void place(int source, int target)
{
    if (source < 0) {
        ::close(target);
    } else if (::dup2(source, target) < 0) {
        ::_exit(127);
    }
}

// Exits rather than throws, because an exception here would unwind a copy of the test process.
int open_or_exit(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        ::_exit(127);
    }
    return fd;
}

[[noreturn]] void start(std::vector<char*>& argv, int errors, bool ignore_sigpipe)
{
    place(errors, STDERR_FILENO);
    // An ignored signal stays ignored across exec, and the constructor ignores SIGPIPE in the
    // parent, so the default has to be restored explicitly.
    if (std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL) == SIG_ERR) {
        ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// A cooked terminal with echo, as a learner's console has.
struct termios console_mode()
{
    struct termios mode {};
    mode.c_iflag = ICRNL | IXON;
    // With ONLCR each newline the program writes reaches the master as a carriage return and a
    // newline.
    mode.c_oflag = OPOST | ONLCR;
    mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
    mode.c_cflag = CS8 | CREAD;
    // In canonical mode, typing byte 4 at the start of a line gives the program an end of input
    // while the terminal stays open.
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VERASE] = 0x7f;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VMIN] = 1;
    ::cfsetspeed(&mode, B38400);
    return mode;
}

} // namespace

// The tests read the environment before they start any thread.
// NOLINTBEGIN(concurrency-mt-unsafe)

std::string program()
{
    const char* chosen = std::getenv("SPELLDRILL_PROGRAM");
    return chosen == nullptr ? SPELLDRILL_PROGRAM : chosen;
}

bool writes_crlf()
{
    const char* eol = std::getenv("SPELLDRILL_EOL");
    return eol != nullptr && std::string_view(eol) == "crlf";
}

namespace {

// The command line that starts the program: SPELLDRILL_WRAPPER, if set,
// names a tool and its options, split at blanks, to run the program under.
std::vector<std::string> command_line(const std::vector<std::string>& args)
{
    std::vector<std::string> words;
    const char* wrapper = std::getenv("SPELLDRILL_WRAPPER");
    // Splitting knows no quotes: "/bin/tool -a -b" gives three words, and the program's path and
    // its arguments follow. execv searches no PATH, so a wrapper needs its path.
    std::istringstream tool(wrapper == nullptr ? "" : wrapper);
    for (std::string word; tool >> word;) {
        words.push_back(word);
    }
    words.push_back(program());
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

} // namespace

// NOLINTEND(concurrency-mt-unsafe)

process::process(const options& how)
{
    // A child that has ended must fail the test's next write, not kill it.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        fail("signal");
    }

    std::vector<std::string> words = command_line(how.args);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // argv only points into words, which must stay alive and unchanged until the child has called
    // exec.
    std::transform(words.begin(), words.end(), std::back_inserter(argv), [](std::string& w) { return w.data(); });
    argv.push_back(nullptr);

    pipe_ends diagnostics = make_pipe();
    if (how.terminal) {
        start_on_terminal(argv, diagnostics.write);
    } else {
        start_on_pipes(how, argv, diagnostics.write);
    }
    // While the parent held this end, errors() could not see the end of the pipe and would run to
    // its deadline.
    close_fd(diagnostics.write);
    errors_ = diagnostics.read;
}

void process::start_on_terminal(std::vector<char*>& argv, int errors)
{
    struct termios mode = console_mode();
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    // forkpty puts all three standard streams on the terminal; start then moves standard error to
    // the pipe.
    pid_ = ::forkpty(&master, nullptr, &mode, &size);
    if (pid_ < 0) {
        fail("forkpty");
    }
    if (pid_ == 0) {
        start(argv, errors, false);
    }
    if (::fcntl(master, F_SETFD, FD_CLOEXEC) != 0) {
        fail("fcntl");
    }
    input_ = master;
    output_fd_ = master;
}

void process::start_on_pipes(const options& how, std::vector<char*>& argv, int errors)
{
    pipe_ends in;
    pipe_ends out;
    // Ends that are not made stay -1, which place takes as an order to close the stream.
    if (how.input.how == stream::kind::pipe) {
        in = make_pipe();
    }
    if (how.output.how == stream::kind::pipe || how.output.how == stream::kind::widowed_pipe) {
        out = make_pipe();
    }
    // With the reader gone before the fork, the child's first write to standard output fails with
    // EPIPE or raises SIGPIPE, as ignore_sigpipe decides.
    if (how.output.how == stream::kind::widowed_pipe) {
        close_fd(out.read);
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        fail("fork");
    }
    if (pid_ == 0) {
        if (how.input.how == stream::kind::path) {
            place(open_or_exit(how.input.path, O_RDONLY), STDIN_FILENO);
        } else {
            place(in.read, STDIN_FILENO); // closed when there is no pipe
        }
        if (how.output.how == stream::kind::path) {
            place(open_or_exit(how.output.path, O_WRONLY), STDOUT_FILENO);
        } else {
            place(out.write, STDOUT_FILENO);
        }
        start(argv, errors, how.ignore_sigpipe);
    }
    // The parent drops the child's ends; a write end kept here would hide the end of output from
    // read_to_end.
    close_fd(in.read);
    close_fd(out.write);
    input_ = in.write;
    output_fd_ = out.read;
}

process::~process()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // On a terminal both members hold the same master descriptor, which must be closed only once.
    if (input_ != output_fd_) {
        close_fd(input_);
    }
    close_fd(output_fd_);
    close_fd(errors_);
}

void process::type(std::string_view text) const
{
    while (!text.empty()) {
        const ssize_t n = ::write(input_, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write to the program");
        }
        // A write may take only part of the text, so the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void process::close_input()
{
    close_fd(input_);
}

// Returns true only after appending at least one byte; a timeout, the end and an error all give
// false. The time left is recomputed on each retry, so interruptions do not extend the deadline.
bool process::read_some(int fd, std::string& into, clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) {
            return false;
        }
        struct pollfd ready {fd, POLLIN, 0};
        const int r = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        std::array<char, 4096> buffer{};
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A pseudo-terminal's master reads EIO once the child has closed
        // the terminal: that is its end of output.
        if (n <= 0) {
            return false;
        }
        into.append(buffer.data(), static_cast<std::size_t>(n));
        return true;
    }
}

bool process::read_until(std::string_view needle, std::size_t from)
{
    const auto deadline = clock::now() + patience;
    // Searching the gathered text again after each read finds a needle split between two reads,
    // and one that had already arrived needs no read.
    while (output_.find(needle, from) == std::string::npos) {
        if (!read_some(output_fd_, output_, deadline)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> process::line_after(std::string_view head, std::size_t from, std::string_view end_of_line)
{
    if (!read_until(head, from)) {
        return std::nullopt;
    }
    // For head "OK  " and output "OK  12\n" read from 0, start is 4 and the result is "12".
    const std::size_t start = output_.find(head, from) + head.size();
    if (!read_until(end_of_line, start)) {
        return std::nullopt;
    }
    return output_.substr(start, output_.find(end_of_line, start) - start);
}

bool process::read_to_end()
{
    const auto deadline = clock::now() + patience;
    while (read_some(output_fd_, output_, deadline)) {
    }
    // read_some does not tell the end from a timeout, so the clock decides the result.
    return clock::now() < deadline;
}

// Reads until the child's standard error closes or patience runs out. The text is not kept, so a
// second call returns only what came later.
std::string process::errors() const
{
    std::string text;
    const auto deadline = clock::now() + patience;
    while (read_some(errors_, text, deadline)) {
    }
    return text;
}

std::optional<int> process::wait()
{
    const auto deadline = clock::now() + patience;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Once collected, the pid may be reused by the system; -1 keeps the destructor from
            // killing a stranger.
            pid_ = -1;
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
            // A child ended by a signal has no exit status, so it gives the same empty result as a
            // timeout.
            return std::nullopt;
        }
        if (r < 0) {
            return std::nullopt;
        }
        if (clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace child
