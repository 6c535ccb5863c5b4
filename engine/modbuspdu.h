#ifndef MODBUSPDU_H
#define MODBUSPDU_H

#include <QtGlobal>

// The protocol data units that the engine sends and checks: reads with
// functions 1 to 4 (code, start, quantity) and single writes with 5 and 6
// (code, register, value); 16-bit fields big-endian on the wire.
namespace ModbusPdu {

// Header bytes (code, byte count) of an answer to a function code.
int answerHeaderLength(int functionCode);
// Expected length of the answer PDU to a request for quantity registers or
// coils (2 for single writes).
int expectedAnswerLength(int functionCode, int quantity);
// Exactly the expected length, the request's function code (so an exception
// answer never passes), and for functions 3 and 4 a byte count of 2 x quantity.
bool isValidAnswer(const char *answer, int length, int functionCode, int quantity);
// Whether the answer is the slave's refusal of the request: the request's
// function code with bit 7 set, then the exception code.
bool isException(const char *answer, int length, int functionCode);
// The name of an exception code ("illegal data address"); null for codes the
// standard does not name.
const char *exceptionName(int exceptionCode);
// One 16-bit value per address from the data of a valid read answer:
// big-endian words, or for functions 1 and 2 one bit per coil, LSB first.
void decodeValues(int functionCode, const char *data, int quantity, quint16 *values);

inline quint16 bigEndianWord(const char *p)
{
    return quint16(quint8(p[0]) << 8 | quint8(p[1]));
}

inline void putBigEndianWord(char *p, quint16 v)
{
    p[0] = char(v >> 8);
    p[1] = char(v & 0xff);
}

} // namespace ModbusPdu

#endif
