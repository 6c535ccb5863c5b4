// The export into the other control station's daily archive files of a
// generated archive folder, next to a ParameterReader reading the same folder
// alone to its end, in the same run: frames per second of each and their
// ratio. Each is timed eleven times, alternately, and the best run counts.
//
//     bench_sorvatexport [FRAMES] [WORK_FOLDER]      (default 1000000 frames)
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
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

bool generate(const QString &folder, long frames)
{
    QProcess python;
    python.start("/usr/bin/python3",
                 {TERVANE_SOURCE_DIR "/tests/support/archivegen.py", "generate", folder,
                  "--frames", QString::number(frames), "--files", "20", "--step", "3"});
    return python.waitForFinished(-1) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

bool readAlone(const QString &folder)
{
    ParameterReader reader(folder);
    ParameterSample sample;
    while (reader.nextSample(sample) >= 0) {
    }
    return reader.complete();
}

bool exportFolder(const QString &folder)
{
    manager_sorvat manager;
    return manager.process(folder);
}

// Seconds of the best of the runs; negative when a run failed.
double best(const std::function<bool()> &work, double *bestSoFar)
{
    QElapsedTimer timer;
    timer.start();
    if (!work())
        return -1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (*bestSoFar <= 0 || seconds < *bestSoFar)
        *bestSoFar = seconds;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    initLocalTimeZone();
    QCoreApplication app(argc, argv);
    const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir temporary;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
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
    double reader = 0;
    double exporter = 0;
    bool ok = true;
    for (int run = 0; run < 11 && ok; ++run)
        ok = best([&] { return readAlone(folder); }, &reader) > 0 &&
             best([&] { return exportFolder(folder); }, &exporter) > 0;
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
    const double readerRate = double(frames) / reader;
    const double exportRate = double(frames) / exporter;
    std::printf("sorvat_frames: %ld frames\n", frames);
    std::printf("sorvat_records: %lld records\n", static_cast<long long>(written));
    std::printf("sorvat_files: %d files\n", int(files.size()));
    std::printf("reader_time: %.3f s\n", reader);
    std::printf("reader_rate: %.0f frames/s\n", readerRate);
    std::printf("sorvat_export_time: %.3f s\n", exporter);
    std::printf("sorvat_export_rate: %.0f frames/s\n", exportRate);
    std::printf("sorvat_export_rate_ratio: %.2f\n", exportRate / readerRate);
    return 0;
}
