// Flashing speed of the script runner through the bootloader transfer, with
// the simulated bootloader paced at 115200 baud as a real line would be.
// Reference: what the line allows, 64 characters out and one back per block.
// The same transfer with an unpaced bootloader shows what the runner and the
// pseudo-terminals cost per block on this machine. The two run in turn for
// several rounds; each figure is the median with its spread (thread wake-ups
// of both sides and of the pseudo-terminal on a shared machine).
#include "bench/benchrounds.h"
#include "scriptrunner/scriptrunner.h"
#include "tests/support/bootloaderpeer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int baud = 115200;
constexpr int imageSize = 64 * 256;
constexpr int runs = 5;
constexpr int blocks = imageSize / 64;

int runText(ScriptRunner &runner, QByteArray text)
{
    QBuffer source(&text);
    return runner.run(&source);
}

// Seconds the "-flashx" command took, -1 when the image did not arrive whole.
double flashOnce(const QString &imagePath, const QByteArray &image, int peerBaud)
{
    BootloaderPeer boot(peerBaud);
    boot.setImageSize(image.size());
    boot.start();
    ScriptRunner runner;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    runner.setOutput(&sink);
    runText(runner, QStringLiteral("-openport COM *** -p=%1 -b=%2 -rt=250\n"
                                   "-send \"?\"\n-wait \">\"\n-send \"drv\"\n-rrb\n"
                                   "-configure -rt=3000\n")
                        .arg(boot.portPath())
                        .arg(baud)
                        .toLocal8Bit());
    QElapsedTimer timer;
    timer.start();
    runText(runner, "-flashx " + QFile::encodeName(imagePath) + "\n");
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool ok = runner.ok();
    boot.stop();
    return ok && boot.image() == image ? seconds : -1;
}

const char usage[] = "usage: bench_flashing\n"
                     "  flashes a generated image through the simulated bootloader, paced at\n"
                     "  115200 baud and unpaced, in rounds, beside what the line allows\n";

} // namespace

int main(int argc, char **argv)
{
    const Bench::Arguments arguments(argc, argv, usage);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("image.apvb"));
    QByteArray image(imageSize, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7 + (i >> 8));
    QFile file(imagePath);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(image) != imageSize) {
        std::fprintf(stderr, "cannot write the image\n");
        return 1;
    }
    file.close();

    std::vector<std::vector<double>> seconds;
    if (!Bench::interleave(runs,
                           {[&] { return flashOnce(imagePath, image, baud); },
                            [&] { return flashOnce(imagePath, image, 0); }},
                           &seconds)) {
        std::fprintf(stderr, "the transfer failed\n");
        return 1;
    }
    // A bootloader line has no frame gaps and the design adds no pause: the
    // design and the wire limit are one, 64 characters out and one back.
    const double lineSeconds = (imageSize + blocks) * 10.0 / baud;
    std::vector<double> unpacedBlock;
    for (double s : seconds[1])
        unpacedBlock.push_back(s / blocks * 1e6);
    Bench::printValue("rounds", runs, "", 0);
    Bench::printValue("flash_image", imageSize, "bytes", 0);
    Bench::print("flash_time", seconds[0], "s", 3);
    Bench::print("flash_rate", Bench::ratios(imageSize, seconds[0]), "bytes/s", 0);
    Bench::printValue("flash_design_limit_rate", imageSize / lineSeconds, "bytes/s", 0);
    Bench::printValue("flash_wire_limit_rate", imageSize / lineSeconds, "bytes/s", 0);
    Bench::print("flash_ratio_to_limit", Bench::ratios(lineSeconds, seconds[0]), "", 3);
    Bench::print("unpaced_block_time", unpacedBlock, "us", 1);
    return 0;
}
