#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace child {

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void make_pipe(int (&ends)[2])
{
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        fail("pipe2");
    }
}

void close_fd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// In the child, between fork and exec: puts `source` on `target`, or closes
// `target` when source is negative.
void place(int source, int target)
{
    if (source < 0) {
        ::close(target);
    } else if (::dup2(source, target) < 0) {
        ::_exit(127);
    }
}

int open_in_child(const stream& s, int flags)
{
    const int fd = ::open(s.path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        ::_exit(127);
    }
    return fd;
}

} // namespace

std::string program()
{
    return SPELLDRILL_PROGRAM;
}

process::process(const options& how) : terminal_(how.terminal)
{
    // A child that has ended must fail the test's next write, not kill it.
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> words{program()};
    words.insert(words.end(), how.args.begin(), how.args.end());
    std::vector<char*> argv;
    for (auto& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);

    int err[2];
    make_pipe(err);

    if (how.terminal) {
        struct termios mode {};
        ::cfmakeraw(&mode);
        // A cooked terminal with echo, as a learner's console has.
        mode.c_iflag = ICRNL | IXON;
        mode.c_oflag = OPOST | ONLCR;
        mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
        mode.c_cflag = CS8 | CREAD;
        mode.c_cc[VEOF] = 4;
        mode.c_cc[VERASE] = 0x7f;
        mode.c_cc[VINTR] = 3;
        mode.c_cc[VMIN] = 1;
        ::cfsetspeed(&mode, B38400);
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = 80;
        int master = -1;
        pid_ = ::forkpty(&master, nullptr, &mode, &size);
        if (pid_ < 0) {
            fail("forkpty");
        }
        if (pid_ == 0) {
            place(err[1], STDERR_FILENO);
            ::signal(SIGPIPE, SIG_DFL);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        input_ = master;
        output_fd_ = master;
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
    } else {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (how.input.how == stream::kind::pipe) {
            make_pipe(in);
        }
        if (how.output.how == stream::kind::pipe || how.output.how == stream::kind::widowed_pipe) {
            make_pipe(out);
        }
        if (how.output.how == stream::kind::widowed_pipe) {
            close_fd(out[0]);
        }
        pid_ = ::fork();
        if (pid_ < 0) {
            fail("fork");
        }
        if (pid_ == 0) {
            switch (how.input.how) {
            case stream::kind::path:
                place(open_in_child(how.input, O_RDONLY), STDIN_FILENO);
                break;
            case stream::kind::closed:
                place(-1, STDIN_FILENO);
                break;
            default:
                place(in[0], STDIN_FILENO);
                break;
            }
            if (how.output.how == stream::kind::path) {
                place(open_in_child(how.output, O_WRONLY), STDOUT_FILENO);
            } else {
                place(out[1], STDOUT_FILENO);
            }
            place(err[1], STDERR_FILENO);
            ::signal(SIGPIPE, how.ignore_sigpipe ? SIG_IGN : SIG_DFL);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        close_fd(in[0]);
        close_fd(out[1]);
        input_ = in[1];
        output_fd_ = out[0];
    }
    ::close(err[1]);
    errors_ = err[0];
}

process::~process()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (input_ != output_fd_) {
        close_fd(input_);
    }
    close_fd(output_fd_);
    close_fd(errors_);
}

void process::type(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write to the program");
        }
        done += static_cast<std::size_t>(n);
    }
}

void process::close_input()
{
    close_fd(input_);
}

bool process::read_some(clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) {
            return false;
        }
        struct pollfd ready {output_fd_, POLLIN, 0};
        const int r = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A pseudo-terminal's master reads EIO once the child has closed
        // the terminal: that is its end of output.
        if (n <= 0) {
            return false;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

bool process::read_until(const std::string& needle, std::size_t from)
{
    const auto deadline = clock::now() + patience;
    while (output_.find(needle, from) == std::string::npos) {
        if (!read_some(deadline)) {
            return false;
        }
    }
    return true;
}

bool process::read_to_end()
{
    const auto deadline = clock::now() + patience;
    while (read_some(deadline)) {
    }
    return clock::now() < deadline;
}

std::string process::errors()
{
    std::string text;
    const auto deadline = clock::now() + patience;
    while (clock::now() < deadline) {
        struct pollfd ready {errors_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(errors_, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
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
            pid_ = -1;
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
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
