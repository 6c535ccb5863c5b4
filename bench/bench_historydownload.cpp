// History download throughput at 57600 baud against the simulated history
// device, next to what the line allows for the same exchange of frames.
#include "scriptrunner/historyreader.h"
#include "tests/support/historydevice.h"
#include "tests/support/stdcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const int baud = 57600;

// Seconds for one download of a single file of `size` bytes from a device
// paced at deviceBaud (0: answering at once).
double downloadSeconds(int size, int deviceBaud)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkdir("HISTORY");
    PtyPair pty;
    HistoryDevice device(pty, deviceBaud);
    QByteArray content(size, 0);
    for (int i = 0; i < size; ++i)
        content[i] = static_cast<char>(i * 7);
    device.addFile("BENCH001", content);
    device.start();

    QByteArray args[] = {"DAviduv", "-p", pty.slavePath().toLocal8Bit(), "-b",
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
    QFile f("HISTORY/BENCH001");
    if (code != 0 || !f.open(QIODevice::ReadOnly) || f.readAll() != content) {
        std::fprintf(stderr, "the download of %d bytes failed\n", size);
        return -1;
    }
    QDir::setCurrent(QDir::tempPath());
    return seconds;
}

} // namespace

int main()
{
    const int small = 2000, large = 12000;
    const double tSmall = downloadSeconds(small, baud);
    const double tLarge = downloadSeconds(large, baud);
    // The same against a device that answers at once: the reader's own
    // cost per record, the specified 1 ms pause included.
    const double uSmall = downloadSeconds(small, 0);
    const double uLarge = downloadSeconds(large, 0);
    if (tSmall < 0 || tLarge < 0 || uSmall < 0 || uLarge < 0)
        return 1;

    // One record: a 12-byte request and a 16-byte answer carrying 10 bytes,
    // 10 bits per character.
    const double recordLine = (12 + 16) * 10.0 / baud;
    const double lineLimit = 10 / recordLine;
    // The reader pauses 1 ms after each record it got.
    const double pacedLimit = 10 / (recordLine + 0.001);
    const double steady = (large - small) / (tLarge - tSmall);

    std::printf("download_%d_bytes_time: %.3f s\n", small, tSmall);
    std::printf("download_%d_bytes_time: %.3f s\n", large, tLarge);
    std::printf("download_throughput_%d_bytes: %.0f B/s\n", large, large / tLarge);
    std::printf("download_steady_throughput: %.0f B/s\n", steady);
    std::printf("record_time_paced_device: %.3f ms\n", 10e3 / steady);
    std::printf("record_time_unpaced_device: %.3f ms\n",
                (uLarge - uSmall) * 10e3 / (large - small));
    std::printf("record_time_line: %.3f ms\n", recordLine * 1e3);
    std::printf("line_limit_57600: %.0f B/s\n", lineLimit);
    std::printf("line_limit_57600_with_1ms_pause: %.0f B/s\n", pacedLimit);
    std::printf("ratio_steady_to_line_limit: %.3f\n", steady / lineLimit);
    std::printf("ratio_steady_to_paced_limit: %.3f\n", steady / pacedLimit);
    return 0;
}
