// Loading the largest plan the test bench takes (65536 entries in each of
// its four lists, 1.8 MB) into the bench window, next to loading a plan of
// one entry per list: how long the window's thread is held by the load and
// its listing, and the peak memory of the whole program. Each load runs in
// a child process of its own, offscreen, in interleaved rounds:
//
//     bench_vurplan
#include "benchrounds.h"
#include "vur/testplan.h"
#include "vur/vur_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool writePlan(const QString &path, int entries)
{
    TestPlan plan;
    for (int i = 0; i < entries; ++i) {
        const RegRange range{i % 65536, i % 65536};
        plan.ranges03 << range;
        plan.ranges04 << range;
        plan.regs06 << i % 65536;
        plan.ranges16 << range;
    }
    plan.funcList = plan.usedFunctions();
    QString error;
    if (!plan.write(path + TestPlan::extension, &error)) {
        std::fprintf(stderr, "bench_vurplan: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The child: the window, the load and the first paint after it; the
// milliseconds go to standard output.
int loadChild(int argc, char **argv, const QString &path)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vur_MainWindow window;
    window.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    window.openFile(path);
    window.repaint();
    QApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(timer.elapsed()));
    return 0;
}

// Runs one load in a child; its held milliseconds and peak memory are
// appended. False when the child failed.
bool load(const char *self, const QString &dir, const QString &plan, std::vector<double> *ms,
          std::vector<double> *peaks)
{
    const std::string out = QDir(dir).filePath("ms.txt").toStdString();
    const Bench::ChildRun run =
        Bench::spawn({self, "--load", QDir(dir).filePath(plan).toStdString()}, {}, out);
    QFile file(QString::fromStdString(out));
    if (!run.ok || !file.open(QIODevice::ReadOnly))
        return false;
    ms->push_back(file.readAll().trimmed().toDouble());
    peaks->push_back(run.peakMiB);
    return true;
}

const char usage[] = "usage: bench_vurplan\n"
                     "  loads the largest and the smallest test plan into the bench window, each\n"
                     "  in a child process, in rounds: the time it holds the window, the peak memory\n"
                     "  (--load PLAN is the child's own)\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage, {{"--load", true}});
    if (arguments.has("--load"))
        return loadChild(argc, argv, QString::fromStdString(arguments.value("--load")));
    QTemporaryDir dir;
    if (!dir.isValid() || !writePlan(dir.filePath("largest"), TestPlan::maxEntries) ||
        !writePlan(dir.filePath("smallest"), 1))
        return 1;
    std::vector<double> largestMs, smallestMs, largestPeak, smallestPeak;
    std::vector<std::vector<double>> unused;
    const bool measured = Bench::interleave(
        Bench::defaultRounds,
        {[&] { return load(argv[0], dir.path(), "largest", &largestMs, &largestPeak) ? 0 : -1.0; },
         [&] {
             return load(argv[0], dir.path(), "smallest", &smallestMs, &smallestPeak) ? 0 : -1.0;
         }},
        &unused);
    if (!measured) {
        std::fprintf(stderr, "bench_vurplan: a load failed\n");
        return 1;
    }
    Bench::printValue("largest_plan_size", QFileInfo(dir.filePath("largest.tpl")).size() / 1e6,
                      "MB", 2);
    Bench::print("vur_load_largest_plan", largestMs, "ms", 0);
    Bench::print("vur_load_smallest_plan", smallestMs, "ms", 0);
    Bench::print("vur_load_peak_memory_largest_plan", largestPeak, "MiB", 1);
    Bench::print("vur_load_peak_memory_smallest_plan", smallestPeak, "MiB", 1);
    Bench::print("vur_load_peak_memory_ratio", Bench::ratios(largestPeak, smallestPeak), "", 2);
    return 0;
}
