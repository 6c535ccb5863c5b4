#ifndef BENCHROUNDS_H
#define BENCHROUNDS_H

// What every benchmark that compares with a peer shares: the program and its
// peer are measured in turn, round after round, so that a slow spell of a
// shared machine falls on both alike; each figure is printed as the median
// of its rounds with their spread (largest less smallest). Programs run as
// children are spawned without the bench's own pages (posix_spawn), so that
// the peak resident memory the kernel reports for a child is the child's.
// Single-threaded; plain C++ and the C library only.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Bench {

// A bench program's command line, read whole before any work starts:
// "--help" or "-h" prints the usage on standard output and ends the program
// with 0; an option the program does not take, an option without its value,
// a positional argument too many, or a count that is not a whole number
// above 0 prints the reason and the usage on standard error and ends it
// with 2. A mistyped word thus never starts a run of some default or zero
// size that prints figures as if it had been asked for.
class Arguments
{
public:
    struct Option
    {
        const char *name;        // as typed: "--distinct"
        bool takesValue = false; // the argument after it is its value
    };
    static constexpr size_t anyNumber = size_t(-1);

    // `usage`: the whole text, from "usage: " to its last line end.
    Arguments(int argc, char **argv, const char *usage, std::vector<Option> options = {},
              size_t maxPositional = 0);

    bool has(const char *option) const;
    // The option's value; empty when the option is not given.
    std::string value(const char *option) const;
    size_t positionalCount() const { return m_positional.size(); }
    // Positional argument `index`, or `fallback` when there are fewer.
    std::string positional(size_t index, const std::string &fallback = {}) const;
    // Positional argument `index` as a count above 0, or `fallback` when
    // there are fewer; any other text ends the program as above.
    long count(size_t index, long fallback) const;

private:
    [[noreturn]] void refuse(const std::string &reason) const;

    std::string m_program;
    const char *m_usage;
    std::vector<std::pair<std::string, std::string>> m_given;
    std::vector<std::string> m_positional;
};

constexpr int defaultRounds = 5;

double median(std::vector<double> values);
double spread(const std::vector<double> &values);

// Runs every measurement once per round, in the order given, for `rounds`
// rounds; result[i] holds the values of measurement i. A measurement that
// returns a negative value has failed: the rounds stop and false is
// returned.
bool interleave(int rounds, const std::vector<std::function<double()>> &measurements,
                std::vector<std::vector<double>> *results);

// Prints "NAME_median: V UNIT" and "NAME_spread: V UNIT" (UNIT may be
// empty), with `decimals` decimals.
void print(const std::string &name, const std::vector<double> &values, const char *unit,
           int decimals);
// The per-round ratio a / b, for printing beside its parts.
std::vector<double> ratios(const std::vector<double> &a, const std::vector<double> &b);
// The per-round ratio of one amount to each round's value: rows over each
// round's seconds give its rate, a limit's time over them the fraction of it.
std::vector<double> ratios(double a, const std::vector<double> &b);
// "NAME: V UNIT": a figure that is computed, not measured.
void printValue(const std::string &name, double value, const char *unit, int decimals);

struct ChildRun
{
    bool ok = false;    // exited with 0
    double seconds = 0; // wall time from spawn to exit
    double peakMiB = 0; // peak resident memory of the child alone
};

// Spawns the program (argv[0] looked up in PATH when it has no slash) with
// standard input from `input` and standard output to `output` (empty:
// /dev/null; standard error stays the bench's), and waits for it.
ChildRun spawn(const std::vector<std::string> &argv, const std::string &input = {},
               const std::string &output = {});

} // namespace Bench

#endif
