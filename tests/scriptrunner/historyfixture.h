#ifndef HISTORYFIXTURE_H
#define HISTORYFIXTURE_H

#include "tests/support/historydevice.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

// The history download run in the test's own process against the simulated
// device, in a fresh working folder that holds an empty "HISTORY".
class HistoryFixture
{
public:
    struct Result
    {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };

    // Bytes a line layer could mangle (00 0d 0a 11 13 ff) come early.
    static QByteArray pattern(int size, int seed);
    // A folder of files of several lengths, an empty one and a long name.
    static const QMap<QByteArray, QByteArray> &deviceFiles();

protected:
    // A working folder and a device at 9600 baud.
    bool setUp();
    void tearDown();
    // A fresh device, at another speed perhaps; the local folder stays.
    void newDevice(int baud);
    void addFiles();
    QStringList portArgs() const;
    // The utility with these arguments, the device serving meanwhile.
    Result run(const QStringList &args);

    QTemporaryDir *m_dir = nullptr;
    HistoryDevice *m_device = nullptr;
    int m_baud = 9600;
};

#endif
