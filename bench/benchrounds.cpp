/*
 * Turns a bench program's command line into options and positional arguments, runs its
 * measurements in rounds and prints their medians and spreads. A bench builds Arguments first,
 * since a bad word ends the process there; a count is checked only when it is asked for. It then
 * hands callbacks to interleave, which may time a child through spawn, and passes the collected
 * vectors to ratios and print. The only state kept between calls is inside Arguments; the rest
 * works on what it is given.
 */
#include "bench/benchrounds.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

namespace Bench {

namespace {

// Seconds on the monotonic clock, so a change of the system time during a run cannot distort a
// difference of two readings.
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

Arguments::Arguments(int argc, char **argv, const char *usage, std::vector<Option> options,
                     size_t maxPositional)
    : m_program(argc > 0 ? argv[0] : "bench"), m_usage(usage)
{
    const size_t slash = m_program.rfind('/');
    if (slash != std::string::npos)
        m_program.erase(0, slash + 1);
    // A pass of its own, so that help wins even when a wrong word stands before it.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // An empty word or a lone "-" counts as positional; "-5" is taken for an option and
        // refused as unknown.
        if (word.size() < 2 || word[0] != '-') {
            if (m_positional.size() >= maxPositional)
                refuse("unexpected argument \"" + word + "\"");
            m_positional.push_back(word);
            continue;
        }
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const Option &o) { return word == o.name; });
        if (option == options.end())
            refuse("unknown option \"" + word + "\"");
        if (option->takesValue && i + 1 >= argc)
            refuse("option \"" + word + "\" needs a value");
        // The value is taken as it stands, even with a leading dash, and the increment keeps the
        // loop from reading it again as a word.
        m_given.emplace_back(word, option->takesValue ? argv[++i] : "");
    }
}

bool Arguments::has(const char *option) const
{
    return std::any_of(m_given.begin(), m_given.end(),
                       [&](const auto &given) { return given.first == option; });
}

std::string Arguments::value(const char *option) const
{
    for (const auto &given : m_given) {
        if (given.first == option)
            return given.second;
    }
    return {};
}

std::string Arguments::positional(size_t index, const std::string &fallback) const
{
    return index < m_positional.size() ? m_positional[index] : fallback;
}

long Arguments::count(size_t index, long fallback) const
{
    if (index >= m_positional.size())
        return fallback;
    const char *text = m_positional[index].c_str();
    char *end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an old error would refuse
    // a good number. "12x" is refused because end stops at the x.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value <= 0)
        refuse("\"" + m_positional[index] + "\" is not a count above 0");
    return value;
}

void Arguments::refuse(const std::string &reason) const
{
    std::fprintf(stderr, "%s: %s\n%s", m_program.c_str(), reason.c_str(), m_usage);
    std::exit(2);
}

// Takes a copy because it sorts: {4, 1, 3, 2} becomes 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. No
// values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double spread(const std::vector<double> &values)
{
    if (values.empty())
        return 0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *high - *low;
}

bool interleave(int rounds, const std::vector<std::function<double()>> &measurements,
                std::vector<std::vector<double>> *results)
{
    // Drops earlier results. After a failure the vectors keep the values gathered so far and may
    // differ in length by one.
    results->assign(measurements.size(), {});
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < measurements.size(); ++i) {
            const double value = measurements[i]();
            if (value < 0)
                return false;
            (*results)[i].push_back(value);
        }
    }
    return true;
}

void printValue(const std::string &name, double value, const char *unit, int decimals)
{
    std::printf("%s: %.*f%s%s\n", name.c_str(), decimals, value, *unit ? " " : "", unit);
}

void print(const std::string &name, const std::vector<double> &values, const char *unit,
           int decimals)
{
    printValue(name + "_median", median(values), unit, decimals);
    printValue(name + "_spread", spread(values), unit, decimals);
}

std::vector<double> ratios(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> result;
    // Stops at the shorter vector; a zero divisor gives 0 instead of infinity.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        result.push_back(b[i] != 0 ? a[i] / b[i] : 0);
    return result;
}

std::vector<double> ratios(double a, const std::vector<double> &b)
{
    // Repeats the amount for each round: 100 over {4, 5} gives {25, 20}.
    return ratios(std::vector<double>(b.size(), a), b);
}

ChildRun spawn(const std::vector<std::string> &argv, const std::string &input,
               const std::string &output)
{
    std::vector<char *> args;
    // The pointers lead into the caller's strings, which must stay unchanged until the spawn call
    // returns.
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildRun run;
    const double start = now();
    pid_t pid;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly. The file actions are already released here,
    // on success and failure alike.
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where a total over children would carry the
    // largest peak of earlier rounds.
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = now() - start;
    // Linux gives ru_maxrss in KiB: 51200 becomes 50 MiB.
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    // A child ended by a signal or a nonzero code is not ok, though its time and peak are filled
    // in.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace Bench
