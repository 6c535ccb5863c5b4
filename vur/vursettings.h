#ifndef VURSETTINGS_H
#define VURSETTINGS_H

#include <QString>

// The bench window's line settings and their file "settings.ini" in the
// working directory: a QDataStream in its default settings (big-endian), the
// slave address as qint32, then the texts of port, baud rate, parity, data
// bits and stop bits as QStrings (quint32 byte count, UTF-16 big-endian; a
// null text has the count 0xFFFFFFFF). The request count is not stored.
// Plain data; not thread-aware.
struct VurSettings
{
    static constexpr const char *fileName = "settings.ini";
    // The six fields take well under a hundred bytes with the texts the
    // window offers; a larger file (or a FIFO, a device) is none of ours.
    static constexpr qint64 maxFileBytes = 4096;

    qint32 address = 1;
    QString port = QStringLiteral("COM1");
    QString baudRate = QStringLiteral("1200");
    QString parity = QStringLiteral("None");
    QString dataBits = QStringLiteral("8");
    QString stopBits = QStringLiteral("1");

    // A missing or empty file leaves the defaults and is no failure. A file
    // that cannot be read, is cut short, or is no plain file of at most
    // maxFileBytes leaves them too, and says why.
    bool read(const QString &path, QString *error);
    // Replaces the file only once everything is written and has reached the
    // disk; a failure leaves the earlier file as it was.
    bool write(const QString &path, QString *error) const;
};

#endif
