// History download at 57600 baud against the simulated history device, in
// rounds: a folder of ten small files as a whole, and single files of two
// sizes whose difference gives the time of one record. Each is set beside
// what the line allows for the very same exchange of frames: the wire limit
// (3.5 characters between frames) and the design limit (the reader's 1 ms
// pause after every record read). A device that answers at once shows the
// reader's own cost per record.
#include "bench/benchrounds.h"
#include "scriptrunner/historyreader.h"
#include "tests/support/historydevice.h"
#include "tests/support/stdcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const int baud = 57600;
const QByteArray deviceFolder = "/history/";
const double character = 10.0 / baud; // seconds: start, 8 data bits, stop
const double frameGap = 3.5 * character;
const double recordPause = 0.001; // the reader's, after each record it got
const int recordLength = 10;
const int readRequest = 12; // address, function, count, type, file, record, length, CRC
const int emptyAnswer = 6;  // address, function, count 1, type, CRC: no data

using Files = QMap<QByteArray, QByteArray>;

Files makeFiles(int count, int size)
{
    Files files;
    for (int f = 0; f < count; ++f) {
        QByteArray content(size, 0);
        for (int i = 0; i < size; ++i)
            content[i] = static_cast<char>(i * 7 + f);
        files.insert(QByteArray("BENCH") + QByteArray::number(f).rightJustified(3, '0'), content);
    }
    return files;
}

// Seconds for the whole download of the files from a device paced at
// deviceBaud (0: answering at once); -1 when a file did not arrive whole.
double downloadSeconds(const Files &files, int deviceBaud)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkdir("HISTORY");
    HistoryDevice device(deviceBaud);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        device.addFile(it.key(), it.value());
    device.start();

    QByteArray args[] = {"DAviduv", "-p", device.portPath().toLocal8Bit(), "-b",
                         QByteArray::number(baud)};
    char *argv[5];
    for (int i = 0; i < 5; ++i)
        argv[i] = args[i].data();
    QElapsedTimer t;
    int code;
    {
        StdCapture quiet;
        t.start();
        HistoryReader reader;
        code = reader.run(5, argv);
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    device.stop();
    bool whole = code == 0;
    for (auto it = files.cbegin(); it != files.cend() && whole; ++it) {
        QFile f("HISTORY/" + it.key());
        whole = f.open(QIODevice::ReadOnly) && f.readAll() == it.value();
    }
    QDir::setCurrent(QDir::tempPath());
    if (!whole)
        std::fprintf(stderr, "bench_historydownload: a download failed\n");
    return whole ? seconds : -1;
}

// Seconds the line needs for the exchange that downloads the files, as the
// reader makes it: for each file the folder opened, its listing record read,
// the file opened, its records read, three reads past its end; at the end
// the folder opened and one listing read past the last name. `pause` is
// what follows an answer that brought a record, at least the frame gap.
double lineSeconds(const Files &files, double pause)
{
    const int openAnswer = 20;
    double seconds = 0;
    const auto exchange = [&](int request, int answer, bool record) {
        seconds += (request + answer) * character + frameGap + (record ? pause : frameGap);
    };
    const auto openPath = [&](int pathLength) { exchange(pathLength + 7, openAnswer, false); };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        openPath(deviceFolder.size());
        exchange(readRequest, emptyAnswer + recordLength, true);
        openPath(deviceFolder.size() + it.key().size());
        for (int at = 0; at < it.value().size(); at += recordLength)
            exchange(readRequest, emptyAnswer + std::min(recordLength, int(it.value().size()) - at),
                     true);
        for (int i = 0; i < 3; ++i)
            exchange(readRequest, emptyAnswer, false);
    }
    openPath(deviceFolder.size());
    exchange(readRequest, emptyAnswer, false);
    return seconds;
}

const char usage[] = "usage: bench_historydownload\n"
                     "  downloads generated files from the simulated history device at 57600\n"
                     "  baud and unpaced, in rounds, beside what the line allows\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    const Files folder = makeFiles(10, 300);
    const int small = 1000, large = 4000;
    const Files one = makeFiles(1, small), longer = makeFiles(1, large);
    std::vector<std::vector<double>> seconds;
    if (!Bench::interleave(Bench::defaultRounds,
                           {[&] { return downloadSeconds(folder, baud); },
                            [&] { return downloadSeconds(one, baud); },
                            [&] { return downloadSeconds(longer, baud); },
                            [&] { return downloadSeconds(one, 0); },
                            [&] { return downloadSeconds(longer, 0); }},
                           &seconds))
        return 1;

    const double wire = lineSeconds(folder, frameGap);
    const double design = lineSeconds(folder, std::max(frameGap, recordPause));
    std::vector<double> recordTimes, unpacedTimes;
    for (size_t i = 0; i < seconds[0].size(); ++i) {
        recordTimes.push_back((seconds[2][i] - seconds[1][i]) * recordLength / (large - small));
        unpacedTimes.push_back((seconds[4][i] - seconds[3][i]) * recordLength / (large - small));
    }
    const double recordWire = (readRequest + emptyAnswer + recordLength) * character + 2 * frameGap;
    const double recordDesign = recordWire - frameGap + std::max(frameGap, recordPause);
    const auto ms = [](std::vector<double> values) {
        for (double &v : values)
            v *= 1e3;
        return values;
    };

    Bench::printValue("rounds", Bench::defaultRounds, "", 0);
    Bench::printValue("folder", folder.size(), "files", 0);
    Bench::printValue("folder_bytes", folder.size() * 300, "bytes", 0);
    Bench::print("download_folder_time", seconds[0], "s", 3);
    Bench::printValue("folder_wire_limit_time", wire, "s", 3);
    Bench::printValue("folder_design_limit_time", design, "s", 3);
    Bench::print("download_folder_ratio_to_wire_limit", Bench::ratios(wire, seconds[0]), "", 3);
    Bench::print("download_folder_ratio_to_design_limit", Bench::ratios(design, seconds[0]), "", 3);
    Bench::print("record_time_paced_device", ms(recordTimes), "ms", 3);
    Bench::print("record_time_unpaced_device", ms(unpacedTimes), "ms", 3);
    Bench::printValue("record_wire_limit_time", recordWire * 1e3, "ms", 3);
    Bench::printValue("record_design_limit_time", recordDesign * 1e3, "ms", 3);
    Bench::print("record_ratio_to_wire_limit", Bench::ratios(recordWire, recordTimes), "", 3);
    Bench::print("record_ratio_to_design_limit", Bench::ratios(recordDesign, recordTimes), "", 3);
    return 0;
}
