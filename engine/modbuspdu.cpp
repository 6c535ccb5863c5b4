/*
 * Works out how long the answer to a request must be, checks a received answer against it and
 * unpacks the values. The functions keep no state and see the PDU without slave address and CRC.
 * decodeValues checks nothing itself, so the answer must pass isValidAnswer first.
 */
#include "engine/modbuspdu.h"

namespace ModbusPdu {

int answerHeaderLength(int functionCode)
{
    static const int headers[] = {2, 2, 2, 2, 1, 1};
    return functionCode >= 1 && functionCode <= 6 ? headers[functionCode - 1] : 1;
}

int expectedAnswerLength(int functionCode, int quantity)
{
    // Coils are packed eight to a byte, rounded up: 10 coils need (10 + 7) / 8 = 2 data bytes, 10
    // registers need 20.
    const int data = functionCode == 1 || functionCode == 2 ? (quantity + 7) / 8 : 2 * quantity;
    return answerHeaderLength(functionCode) + data;
}

bool isValidAnswer(const char *answer, int length, int functionCode, int quantity)
{
    // Tested first, so that the reads of answer[0] and answer[1] below stay inside the answer.
    if (length != expectedAnswerLength(functionCode, quantity) || length < 1)
        return false;
    if (quint8(answer[0]) != functionCode)
        return false;
    if ((functionCode == 3 || functionCode == 4) &&
        (length < 2 || quint8(answer[1]) != 2 * quantity))
        return false;
    return true;
}

bool isException(const char *answer, int length, int functionCode)
{
    return length == 2 && quint8(answer[0]) == (functionCode | 0x80);
}

const char *exceptionName(int exceptionCode)
{
    // The index is the exception code, so the null at 9 must stay to keep 10 and 11 in place.
    static const char *const names[] = {nullptr,
                                        "illegal function",
                                        "illegal data address",
                                        "illegal data value",
                                        "slave device failure",
                                        "acknowledge",
                                        "slave device busy",
                                        "negative acknowledge",
                                        "memory parity error",
                                        nullptr,
                                        "gateway path unavailable",
                                        "gateway target device failed to respond"};
    const int count = int(sizeof names / sizeof *names);
    return exceptionCode > 0 && exceptionCode < count ? names[exceptionCode] : nullptr;
}

void decodeValues(int functionCode, const char *data, int quantity, quint16 *values)
{
    for (int i = 0; i < quantity; ++i) {
        // Coil 10 is bit 2 of data[1].
        if (functionCode == 1 || functionCode == 2)
            values[i] = (quint8(data[i / 8]) >> (i % 8)) & 1;
        else
            values[i] = bigEndianWord(data + 2 * i);
    }
}

} // namespace ModbusPdu
