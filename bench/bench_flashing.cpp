// Flashing speed of the script runner through the bootloader transfer, with
// the simulated bootloader paced at 115200 baud as a real line would be.
// Reference: what the line allows, 64 characters out and one back per block.
// The same transfer with an unpaced bootloader shows what the runner and the
// pseudo-terminals cost per block on this machine. The paced transfer runs
// several times: the best run shows the runner, the median also the noise of
// a shared machine (thread wake-ups of both sides and of the pseudo-terminal).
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

} // namespace

int main(int argc, char **argv)
{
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

    const double unpaced = flashOnce(imagePath, image, 0);
    std::vector<double> paced;
    for (int i = 0; i < runs; ++i)
        paced.push_back(flashOnce(imagePath, image, baud));
    std::sort(paced.begin(), paced.end());
    if (unpaced < 0 || paced.front() < 0) {
        std::fprintf(stderr, "the transfer failed\n");
        return 1;
    }
    const double lineSeconds = (imageSize + blocks) * 10.0 / baud;
    const double lineRate = imageSize / lineSeconds;
    const double best = paced.front();
    const double median = paced[paced.size() / 2];
    std::printf("flash_image: %d bytes\n", imageSize);
    std::printf("flash_time_best: %.1f ms\n", best * 1000);
    std::printf("flash_time_median: %.1f ms\n", median * 1000);
    std::printf("flash_rate_best: %.0f bytes/s\n", imageSize / best);
    std::printf("line_limit_rate: %.0f bytes/s\n", lineRate);
    std::printf("flash_ratio_best: %.3f\n", lineSeconds / best);
    std::printf("flash_ratio_median: %.3f\n", lineSeconds / median);
    std::printf("unpaced_block_time: %.1f us\n", unpaced / blocks * 1e6);
    return 0;
}
