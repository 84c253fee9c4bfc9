// Runs the drill and the C stdio baseline side by side on the same scripted
// sessions, alternating the two, and prints what each costs: CPU per turn
// of a long piped session, start-up time, and peak resident memory.
//
//     compare PROGRAM BASELINE

#include "session.hpp"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

struct measurement {
    double cpu_seconds = 0;
    double wall_seconds = 0;
};

// The two programs measured, each given as the path of its executable.
struct contenders {
    std::string program;
    std::string baseline;
};

// A file that holds one scripted session and is removed when done with.
class session_file {
public:
    explicit session_file(const std::string& text)
    {
        std::string name = "/tmp/spelldrill-bench-XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            fail("mkstemp");
        }
        path_ = name;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written) {
            fail("write");
        }
    }
    ~session_file() { ::unlink(path_.c_str()); }
    session_file(const session_file&) = delete;
    session_file& operator=(const session_file&) = delete;
    session_file(session_file&&) = delete;
    session_file& operator=(session_file&&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the program with its input fed through a pipe from the file at
// `input`, and drains its output from another pipe, as a shell pipeline
// would.
measurement run(const std::string& path, const std::string& input)
{
    std::array<int, 2> in{};
    std::array<int, 2> out{};
    if (::pipe(in.data()) != 0 || ::pipe(out.data()) != 0) {
        fail("pipe");
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        for (const int fd : {in[0], in[1], out[0], out[1]}) {
            ::close(fd);
        }
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::thread writer([fd = in[1], &input] {
        const int source = ::open(input.c_str(), O_RDONLY);
        std::array<char, 16384> chunk{};
        ssize_t n = 0;
        while (source >= 0 && (n = ::read(source, chunk.data(), chunk.size())) > 0) {
            if (::write(fd, chunk.data(), static_cast<std::size_t>(n)) != n) {
                break;
            }
        }
        ::close(source);
        ::close(fd);
    });
    std::array<char, 16384> buffer{};
    while (::read(out[0], buffer.data(), buffer.size()) > 0) {
    }
    ::close(out[0]);
    writer.join();

    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        fail("wait4");
    }
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(path + " did not exit with status 0");
    }
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), std::chrono::duration<double>(stop - start).count()};
}

// Reads a process's peak resident memory, in KiB, from its status file.
long peak_of(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = "VmHWM:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

// Runs the program on the session in the file at `input`, stopped as it
// exits to read its peak resident memory in KiB. A child's own rusage
// would also count what it shared with this process before it started the
// program.
long peak_memory(const std::string& path, const std::string& input)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        ::dup2(::open(input.c_str(), O_RDONLY), STDIN_FILENO);
        ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0); // stopped as the program starts
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long kib = -1;
    while (::waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            kib = peak_of(pid);
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
    return kib;
}

struct pair_of_runs {
    std::vector<measurement> program;
    std::vector<measurement> baseline;
};

// Runs both `rounds` times, alternating, so that a change in the machine's
// load falls on both alike.
pair_of_runs alternate(const contenders& both, const std::string& text, int rounds)
{
    const session_file input(text);
    pair_of_runs runs;
    for (int i = 0; i < rounds; ++i) {
        runs.program.push_back(run(both.program, input.path()));
        runs.baseline.push_back(run(both.baseline, input.path()));
    }
    return runs;
}

double median(std::vector<measurement> runs, double measurement::*field)
{
    std::sort(runs.begin(), runs.end(), [field](const auto& a, const auto& b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
}

double mib(long kib)
{
    return static_cast<double>(kib) / 1024;
}

void compare(const contenders& both)
{
    constexpr std::size_t long_answers = 200000;
    constexpr std::size_t short_answers = 1000;
    constexpr int long_rounds = 15;
    constexpr int start_rounds = 301;

    const pair_of_runs sessions = alternate(both, scripted_session(long_answers), long_rounds);
    const double turns = long_answers + 1;
    const double program_turn = median(sessions.program, &measurement::cpu_seconds) / turns;
    const double baseline_turn = median(sessions.baseline, &measurement::cpu_seconds) / turns;
    std::printf("Long piped session, %zu answers then end (median of %d runs each)\n", long_answers, long_rounds);
    std::printf("  spelldrill  CPU per turn %7.3f us\n", program_turn * 1e6);
    std::printf("  baseline    CPU per turn %7.3f us\n", baseline_turn * 1e6);
    std::printf("  ratio %.3f\n\n", program_turn / baseline_turn);

    const pair_of_runs starts = alternate(both, "end\n", start_rounds);
    const double program_start = median(starts.program, &measurement::wall_seconds);
    const double baseline_start = median(starts.baseline, &measurement::wall_seconds);
    std::printf("Start-up, end as the first answer (median of %d runs each)\n", start_rounds);
    std::printf("  spelldrill  %7.3f ms wall, %7.3f ms CPU\n", program_start * 1e3,
                median(starts.program, &measurement::cpu_seconds) * 1e3);
    std::printf("  baseline    %7.3f ms wall, %7.3f ms CPU\n", baseline_start * 1e3,
                median(starts.baseline, &measurement::cpu_seconds) * 1e3);
    std::printf("  ratio %.3f\n\n", program_start / baseline_start);

    const session_file few(scripted_session(short_answers));
    const session_file many(scripted_session(long_answers));
    std::printf("Peak resident memory\n");
    std::printf("  spelldrill  %6.2f MiB at %zu answers, %6.2f MiB at %zu answers\n",
                mib(peak_memory(both.program, few.path())), short_answers,
                mib(peak_memory(both.program, many.path())), long_answers);
    std::printf("  baseline    %6.2f MiB at %zu answers, %6.2f MiB at %zu answers\n",
                mib(peak_memory(both.baseline, few.path())), short_answers,
                mib(peak_memory(both.baseline, many.path())), long_answers);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        (void)std::fputs("usage: compare PROGRAM BASELINE\n", stderr);
        return 2;
    }
    try {
        compare({argv[1], argv[2]});
    } catch (const std::exception& e) {
        (void)std::fprintf(stderr, "compare: %s\n", e.what());
        return 1;
    }
    return 0;
}
