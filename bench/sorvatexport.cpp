// The export into the other control station's daily archive files of a
// generated archive folder, next to a ParameterReader reading the same folder
// alone to its end, in turn for several rounds: frames per second of each
// and their ratio, as medians with their spread. The reader is measured as
// it comes and as the export reads (without a date-time per frame), so that
// the second ratio shows what the export's own work costs.
//
//     bench_sorvatexport [FRAMES] [WORK_FOLDER]      (default 1000000 frames)
#include "bench/benchrounds.h"
#include "converter/consoletext.h"
#include "converter/manager_sorvat.h"
#include "converter/parameterreader.h"
#include "platform/timezone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

bool generate(const QString &folder, long frames)
{
    QProcess python;
    python.start("/usr/bin/python3",
                 {TERVANE_SOURCE_DIR "/tests/support/archivegen.py", "generate", folder, "--frames",
                  QString::number(frames), "--files", "20", "--step", "3"});
    return python.waitForFinished(-1) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

bool readAlone(const QString &folder, bool dateTimes)
{
    ParameterReader reader(folder);
    reader.setDateTimes(dateTimes);
    QObject::connect(&reader, &ParameterReader::console, &printConsoleText);
    ParameterSample sample;
    while (reader.nextSample(sample) >= 0) {
    }
    return reader.complete();
}

bool exportFolder(const QString &folder)
{
    manager_sorvat manager;
    QObject::connect(&manager, &manager_sorvat::console, &printConsoleText);
    return manager.process(folder);
}

// Seconds of one run; negative when it failed.
double timed(const std::function<bool()> &work)
{
    QElapsedTimer timer;
    timer.start();
    if (!work())
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

const char usage[] = "usage: bench_sorvatexport [FRAMES] [WORK_FOLDER]\n"
                     "  FRAMES       frames of the generated archive folder (default 1000000)\n"
                     "  WORK_FOLDER  where the folder and the template are made (default: a\n"
                     "               temporary folder)\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage, {}, 2);
    const long frames = arguments.count(0, 1000000);
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString work = arguments.positionalCount() > 1
                             ? QFile::decodeName(arguments.positional(1).c_str())
                             : temporary.path();
    const QString folder = work + "/archive";
    QDir(folder).removeRecursively();
    if (!generate(folder, frames)) {
        std::fputs("bench_sorvatexport: cannot generate the archive folder\n", stderr);
        return 1;
    }
    // The template, in the working directory as the export expects it.
    QDir::setCurrent(work);
    QFile header("header.dat");
    if (!header.open(QIODevice::WriteOnly) ||
        header.write(QByteArray(int(manager_sorvat::recordsStart), 'H')) !=
            manager_sorvat::recordsStart)
        return 1;
    header.close();

    // The reader and the export print their progress; the figures go to the
    // real standard output at the end.
    std::fflush(stdout);
    const int out = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<std::vector<double>> seconds;
    const bool ok = Bench::interleave(Bench::defaultRounds,
                                      {[&] { return timed([&] { return readAlone(folder, true); }); },
                                       [&] { return timed([&] { return exportFolder(folder); }); },
                                       [&] { return timed([&] { return readAlone(folder, false); }); }},
                                      &seconds);
    std::fflush(stdout);
    dup2(out, 1);
    if (!ok) {
        std::fputs("bench_sorvatexport: the reading or the export failed\n", stderr);
        return 1;
    }

    qint64 written = 0;
    const QFileInfoList files = QDir(folder).entryInfoList({"*.sva"}, QDir::Files);
    for (const QFileInfo &file : files)
        written += (file.size() - manager_sorvat::recordsStart) / 56;
    const std::vector<double> readerRates = Bench::ratios(double(frames), seconds[0]);
    const std::vector<double> exportRates = Bench::ratios(double(frames), seconds[1]);
    const std::vector<double> instantRates = Bench::ratios(double(frames), seconds[2]);
    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    Bench::printValue("sorvat_frames", double(frames), "frames", 0);
    Bench::printValue("sorvat_records", double(written), "records", 0);
    Bench::printValue("sorvat_files", files.size(), "files", 0);
    Bench::print("reader_time", seconds[0], "s", 3);
    Bench::print("reader_rate", readerRates, "frames/s", 0);
    Bench::print("sorvat_export_time", seconds[1], "s", 3);
    Bench::print("sorvat_export_rate", exportRates, "frames/s", 0);
    Bench::print("sorvat_export_rate_ratio", Bench::ratios(exportRates, readerRates), "", 2);
    Bench::print("reader_instants_time", seconds[2], "s", 3);
    Bench::print("reader_instants_rate", instantRates, "frames/s", 0);
    Bench::print("sorvat_export_rate_ratio_instants", Bench::ratios(exportRates, instantRates), "",
                 2);
    return 0;
}
