#ifndef CRC32_H
#define CRC32_H

#include <QByteArray>
#include <QtGlobal>

// CRC-32 of IEEE 802.3: reflected polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, final inversion (the checksum of firmware image blocks).
quint32 crc32Ieee(const char *data, qint64 size);

// The CRC-32 of image bytes [from, from + size). A range that leaves the
// image gives 0xFFFFFFFF, so that a stored CRC never matches it by chance of
// reading outside the buffer.
quint32 crc32Ieee(const QByteArray &image, qint64 from, qint64 size);

#endif
