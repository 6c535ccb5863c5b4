/*
 * Gives a test a temporary working folder and a simulated device, then calls the download's main
 * function in the same process. setUp makes both, run serves the device while it captures the
 * output, and tearDown removes both. The relative path HISTORY depends on the process-wide current
 * folder, so two fixtures cannot be in use at once.
 */
#include "tests/scriptrunner/historyfixture.h"

#include "scriptrunner/historyreadermain.h"
#include "tests/support/stdcapture.h"

#include <QDir>

#include <vector>

QByteArray HistoryFixture::pattern(int size, int seed)
{
    QByteArray b = QByteArray::fromHex("000d0a1113ff").left(size);
    // With size 27 and seed 2, the byte at index 6 is 6 * 37 + 2 = 224.
    while (b.size() < size)
        b.append(static_cast<char>((b.size() * 37 + seed) & 0xFF));
    return b;
}

const QMap<QByteArray, QByteArray> &HistoryFixture::deviceFiles()
{
    static const QMap<QByteArray, QByteArray> files = {
        {"A0000001", pattern(30, 1)},
        {"B0000002", pattern(27, 2)},
        {"EMPTY", QByteArray()},
        {"LONGNAME10", pattern(15, 3)},
    };
    return files;
}

bool HistoryFixture::setUp()
{
    m_dir = new QTemporaryDir;
    if (!QDir::setCurrent(m_dir->path()) || !QDir().mkdir("HISTORY"))
        return false;
    newDevice(9600);
    return m_device->isValid();
}

void HistoryFixture::tearDown()
{
    delete m_device;
    m_device = nullptr;
    // Step out of the folder first, since deleting m_dir removes it from disk.
    QDir::setCurrent(QDir::tempPath());
    delete m_dir;
    m_dir = nullptr;
}

void HistoryFixture::newDevice(int baud)
{
    delete m_device;
    m_baud = baud;
    m_device = new HistoryDevice(baud);
}

void HistoryFixture::addFiles()
{
    const auto &files = deviceFiles();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        m_device->addFile(it.key(), it.value());
}

QStringList HistoryFixture::portArgs() const
{
    return {"-p", m_device->portPath(), "-b", QString::number(m_baud)};
}

HistoryFixture::Result HistoryFixture::run(const QStringList &args)
{
    QList<QByteArray> words = {"DAviduv"};
    for (const QString &a : args)
        words.append(a.toLocal8Bit());
    // argv points into words, so words must be complete by now and outlive the call.
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    m_device->start();
    StdCapture capture;
    const int code = historyReaderMain(static_cast<int>(words.size()), argv.data());
    capture.finish();
    m_device->stop();
    return {code, capture.out(), capture.err()};
}
