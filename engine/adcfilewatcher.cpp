/*
 * Asks for a recording, polls until the file name differs from a placeholder, then scans the file
 * for frames and emits their words. A stop request ends both the polling and the scan.
 */
#include "engine/adcfilewatcher.h"

#include "engine/genericmodbusdevice.h"
#include "engine/rawnumber.h"

#include <QDataStream>
#include <QFile>

namespace {

const int waitStepMs = 1000;

} // namespace

ADCFileWatcher::ADCFileWatcher(QObject *parent, bool cyclic) : TransferUnitWatcher(parent, cyclic)
{
    m_fileName = tr("magicfilename");
}

ADCFileWatcher::~ADCFileWatcher()
{
    // run() uses this class's members, so it must have ended before they are destroyed.
    stopAndWait();
}

bool ADCFileWatcher::waitForFileName(const QString &initial)
{
    while (fileName() == initial) {
        sleepUnless(waitStepMs, [&] { return fileName() != initial; });
        if (stopRequested())
            return false;
    }
    return true;
}

void ADCFileWatcher::run()
{
    // Must equal the text set in the constructor; otherwise the wait ends at once and the
    // placeholder is opened as a path.
    const QString initial = tr("magicfilename");
    emit askForfile();
    if (!waitForFileName(initial))
        return;
    const QString path = fileName();
    qCDebug(lcModbus).noquote() << "ADCFILE" << ('"' + path + '"');
    playBack(path);
}

void ADCFileWatcher::playBack(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::BigEndian);
    int sent = 0;
    quint16 word = 0;
    while (!stopRequested()) {
        in >> word;
        if (in.status() != QDataStream::Ok)
            return;
        if (word != SyncWord)
            continue;
        quint16 frame[FrameWords + 1];
        // The sum starts with the sync word and wraps at 16 bits: 0xA55A + 0x6000 gives 0x055A.
        quint16 sum = SyncWord;
        for (int i = 0; i <= FrameWords; ++i) {
            in >> frame[i];
            if (i < FrameWords)
                sum = quint16(sum + frame[i]);
        }
        // A truncated last frame ends the file.
        if (in.status() != QDataStream::Ok)
            return;
        // After a bad checksum the search resumes behind the words just read, not right after the
        // sync word.
        if (sum != frame[FrameWords])
            continue;
        // The time is the running word count in seconds, wrapping after a day: word 86400 is
        // stamped 00:00:00 again.
        for (int i = 0; i < FrameWords; ++i, ++sent)
            emit TransferUnitChanged(TransferUnit(littleEndianBytes(frame[i], 2), ParamId),
                                     QTime::fromMSecsSinceStartOfDay((sent % 86400) * 1000));
    }
}
