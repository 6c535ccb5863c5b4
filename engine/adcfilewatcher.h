#ifndef ADCFILEWATCHER_H
#define ADCFILEWATCHER_H

#include "engine/transferunitwatcher.h"

// Plays back a converter's recording: asks for a file, waits until it is
// given one, and sends the 32 words of every frame with a good checksum as
// parameter 112, one second apart in recorded time.
//
// File: 16-bit big-endian words; a frame is the sync word 0xA55A, 32 data
// words and a checksum word equal to 0xA55A plus the data words, mod 65536.
class ADCFileWatcher : public TransferUnitWatcher
{
public:
    enum { SyncWord = 0xA55A, FrameWords = 32, ParamId = 112 };

    explicit ADCFileWatcher(QObject *parent = nullptr, bool cyclic = true);
    ~ADCFileWatcher() override;

protected:
    void run() override;

private:
    bool waitForFileName(const QString &initial);
    void playBack(const QString &path);
};

#endif
