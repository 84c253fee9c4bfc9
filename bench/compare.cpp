// Runs the drill and the C stdio baseline side by side on the same scripted
// sessions, alternating the two, and prints what each costs: CPU per turn
// of a long piped session, start-up time, and peak resident memory.
//
//     compare PROGRAM BASELINE

#include "alphabet.hpp"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct measurement {
    double cpu_seconds = 0;
    double wall_seconds = 0;
};

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Runs the program with its input fed through a pipe from the file at
// `input`, and drains its output from another pipe, as a shell pipeline
// would. The input is streamed from a file rather than held in memory: a
// child's peak resident memory includes what it shared with this process
// before it started the program, so this process stays small.
measurement run(const std::string& path, const std::string& input)
{
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) {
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
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::thread writer([fd = in[1], &input] {
        const int source = ::open(input.c_str(), O_RDONLY);
        char chunk[16384];
        ssize_t n = 0;
        while (source >= 0 && (n = ::read(source, chunk, sizeof chunk)) > 0) {
            if (::write(fd, chunk, static_cast<std::size_t>(n)) != n) {
                break;
            }
        }
        ::close(source);
        ::close(fd);
    });
    char buffer[16384];
    while (::read(out[0], buffer, sizeof buffer) > 0) {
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
        std::fprintf(stderr, "compare: %s did not exit with status 0\n", path.c_str());
        std::exit(1);
    }
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), std::chrono::duration<double>(stop - start).count()};
}

// Runs the program on the session in the file at `input`, stopping it as it
// exits to read its peak resident memory, in KiB. A child's own rusage
// would also count what it shared with this process before it started the
// program.
long peak_memory(const std::string& path, const std::string& input)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        const int source = ::open(input.c_str(), O_RDONLY);
        const int sink = ::open("/dev/null", O_WRONLY);
        ::dup2(source, STDIN_FILENO);
        ::dup2(sink, STDOUT_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0); // stopped at the start of the program
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long kib = -1;
    while (::waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
            char line[256];
            while (file != nullptr && std::fgets(line, sizeof line, file) != nullptr) {
                std::sscanf(line, "VmHWM: %ld kB", &kib);
            }
            if (file != nullptr) {
                std::fclose(file);
            }
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
    return kib;
}

// A file that holds one scripted session and is removed when done with.
class session_file {
public:
    explicit session_file(const std::string& text)
    {
        char name[] = "/tmp/spelldrill-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) {
            fail("mkstemp");
        }
        path_ = name;
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            fail("write");
        }
        ::close(fd);
    }
    ~session_file() { ::unlink(path_.c_str()); }
    session_file(const session_file&) = delete;
    session_file& operator=(const session_file&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A scripted session: `answers` words, two right for every wrong one, then
// the stop word.
std::string session(std::size_t answers)
{
    const table entries = alphabet();
    std::string text;
    for (std::size_t i = 0; i < answers; ++i) {
        text += i % 3 == 2 ? std::string("nie") : entries[i % entries.size()].first;
        text += '\n';
    }
    return text + "end\n";
}

struct pair_of_runs {
    std::vector<measurement> program;
    std::vector<measurement> baseline;
};

// Runs both `rounds` times, alternating, so that a change in the machine's
// load falls on both alike.
pair_of_runs alternate(const std::string& program, const std::string& baseline, const std::string& text, int rounds)
{
    const session_file input(text);
    pair_of_runs runs;
    for (int i = 0; i < rounds; ++i) {
        runs.program.push_back(run(program, input.path()));
        runs.baseline.push_back(run(baseline, input.path()));
    }
    return runs;
}

double median(std::vector<measurement> runs, double measurement::*field)
{
    std::sort(runs.begin(), runs.end(), [field](const auto& a, const auto& b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
}



} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare PROGRAM BASELINE\n");
        return 2;
    }
    const std::string program = argv[1];
    const std::string baseline = argv[2];
    constexpr std::size_t long_answers = 200000;
    constexpr std::size_t short_answers = 1000;
    constexpr int long_rounds = 15;
    constexpr int start_rounds = 301;

    const pair_of_runs sessions = alternate(program, baseline, session(long_answers), long_rounds);
    const double turns = long_answers + 1;
    const double program_turn = median(sessions.program, &measurement::cpu_seconds) / turns;
    const double baseline_turn = median(sessions.baseline, &measurement::cpu_seconds) / turns;
    std::printf("Long piped session, %zu answers then end (median of %d runs each)\n", long_answers, long_rounds);
    std::printf("  spelldrill  CPU per turn %7.3f us\n", program_turn * 1e6);
    std::printf("  baseline    CPU per turn %7.3f us\n", baseline_turn * 1e6);
    std::printf("  ratio %.3f\n\n", program_turn / baseline_turn);

    const pair_of_runs starts = alternate(program, baseline, "end\n", start_rounds);
    const double program_start = median(starts.program, &measurement::wall_seconds);
    const double baseline_start = median(starts.baseline, &measurement::wall_seconds);
    std::printf("Start-up, end as the first answer (median of %d runs each)\n", start_rounds);
    std::printf("  spelldrill  %7.3f ms wall, %7.3f ms CPU\n", program_start * 1e3,
                median(starts.program, &measurement::cpu_seconds) * 1e3);
    std::printf("  baseline    %7.3f ms wall, %7.3f ms CPU\n", baseline_start * 1e3,
                median(starts.baseline, &measurement::cpu_seconds) * 1e3);
    std::printf("  ratio %.3f\n\n", program_start / baseline_start);

    const session_file few(session(short_answers));
    const session_file many(session(long_answers));
    const auto mib = [](long kib) { return static_cast<double>(kib) / 1024; };
    std::printf("Peak resident memory\n");
    std::printf("  spelldrill  %6.2f MiB at %zu answers, %6.2f MiB at %zu answers\n",
                mib(peak_memory(program, few.path())), short_answers, mib(peak_memory(program, many.path())), long_answers);
    std::printf("  baseline    %6.2f MiB at %zu answers, %6.2f MiB at %zu answers\n",
                mib(peak_memory(baseline, few.path())), short_answers, mib(peak_memory(baseline, many.path())), long_answers);
    return 0;
}
