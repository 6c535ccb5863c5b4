#ifndef MODBUSLINE_H
#define MODBUSLINE_H

#include "scriptrunner/blockingcom.h"

#include <cstdint>
#include <vector>

// A blocking port that frames Modbus RTU itself: every request goes out with
// its CRC-16, every answer must end with a valid one. An answer is read by
// its own length (address, function code and byte count first, then the
// bytes the count gives and the CRC), so that it ends as soon as its last
// byte is in; the whole read has the port's time-outs for the longest
// answer asked for.
class ModbusLine : public BlockingCOM
{
public:
    ModbusLine() : BlockingCOM(false) {}

    // Sends the request (without CRC) and reads an answer of at most
    // answerLength bytes (without CRC) into answer. Returns the answer's
    // length, 0 when nothing valid came; an answer with another function
    // code (an exception) prints "Device ERROR".
    int transaction(const uint8_t *request, int length, uint8_t *answer, int answerLength);

    // CRC-16 of Modbus (reflected 0xA001, start 0xFFFF), sent low byte first.
    static uint16_t crc16(const uint8_t *data, size_t length);
    static std::vector<uint8_t> withCrc(std::vector<uint8_t> frame);
    // The length of the frame whose first three bytes are given, CRC
    // included: an exception is five bytes, any other answer its byte count
    // and five.
    static int frameLength(const uint8_t *header);

private:
    // Reads one frame of at most capacity bytes before the deadline into in;
    // *complete tells whether it came whole. Returns the bytes read.
    int readFrame(uint8_t *in, int capacity, long long deadlineNs, bool *complete);
};

#endif
