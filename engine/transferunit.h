#ifndef TRANSFERUNIT_H
#define TRANSFERUNIT_H

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One mapping between a device data cell and a part of one parameter value,
// with the cell's current bytes (little-endian). Crosses threads by value in
// queued signals, registered as the meta type "TransferUnit".
//
// The cell address is 0xTTRRRR: RRRR the register or coil, TT the type byte,
// whose bits 0-3 and 7 hold the Modbus read function.
class TransferUnit
{
public:
    TransferUnit() = default;
    TransferUnit(const QByteArray &data, int paramId);
    TransferUnit(const TransferUnit &) = default;
    TransferUnit &operator=(const TransferUnit &) = default;
    virtual ~TransferUnit() = default;

    QByteArray data;
    qint32 cellAddress = 0;
    qint32 paramId = 0;
    quint8 paramOffset = 0;
    quint8 transferUnitOffset = 0;
    quint8 offsetBit = 0;
    // Polling period; -1 = none (polled once a day).
    qint32 updatingTimeMs = 0;

    // The key of the cell: "30010:4|2" for address 0x30010, bit offset 4,
    // parameter offset 2.
    virtual QString toString() const;
    // The key of those three: the address in base 16, then ":" and the bit
    // offset, then "|" and the parameter offset, each offset only when not 0.
    static QString keyText(quint32 cellAddress, int bitOffset, int paramOffset);
    // What a key names, read back: each offset is the number between its
    // separator and the next one (or the end); unreadable numbers give 0.
    struct KeyParts
    {
        quint32 cellAddress = 0;
        int bitOffset = 0;
        int paramOffset = 0;
    };
    static KeyParts keyParts(const QString &key);
    // The address and offsets a key names. A bit offset of whole bytes also
    // sets the byte offset, as a device model file's byte offset sets both:
    // the key cannot say the byte offset, and a write of a register's high
    // byte must not land in its low byte.
    void setFromKey(const QString &key);

    // Merges the cell's bytes into a parameter value; true when they changed.
    bool copyInto(QByteArray &value) const;

    quint8 typeByte() const { return quint8(quint32(cellAddress) >> 16); }
    quint16 registerAddress() const { return quint16(cellAddress); }
    int requestFunctionCode() const { return typeByte() & 0x8f; }
    // 5 for coils, 6 for holding registers, 0 for cells that cannot be written.
    int writeFunctionCode() const;
    // Polling sends only the read functions 1 to 4: a cell of any other
    // function (type 5 marks a cell that is never polled) is left out, so
    // that polling never sends a write or a request no slave knows.
    bool isPolled() const { return requestFunctionCode() >= 1 && requestFunctionCode() <= 4; }
};

Q_DECLARE_METATYPE(TransferUnit)

#endif
