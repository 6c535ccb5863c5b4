#ifndef BENCHROUNDS_H
#define BENCHROUNDS_H

// What every benchmark that compares with a peer shares: the program and its
// peer are measured in turn, round after round, so that a slow spell of a
// shared machine falls on both alike; each figure is printed as the median
// of its rounds with their spread (largest less smallest). Programs run as
// children are spawned without the bench's own pages (posix_spawn), so that
// the peak resident memory the kernel reports for a child is the child's.
// Single-threaded; plain C++ and the C library only.

#include <functional>
#include <string>
#include <vector>

namespace Bench {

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
