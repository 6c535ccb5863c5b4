#ifndef MODBUSLINE_H
#define MODBUSLINE_H

#include "scriptrunner/blockingcom.h"

#include <cstdint>
#include <vector>

// A blocking port that frames Modbus RTU itself: every request goes out with
// its CRC-16, every answer must end with a valid one.
class ModbusLine : public BlockingCOM
{
public:
    ModbusLine() : BlockingCOM(false) {}

    // Sends the request (without CRC) and reads up to answerLength bytes of
    // answer (without CRC) into answer. Returns the answer's length, 0 when
    // nothing valid came; an answer with another function code (an
    // exception) prints "Device ERROR".
    int transaction(const uint8_t *request, int length, uint8_t *answer, int answerLength);

    // CRC-16 of Modbus (reflected 0xA001, start 0xFFFF), sent low byte first.
    static uint16_t crc16(const uint8_t *data, size_t length);
    static std::vector<uint8_t> withCrc(std::vector<uint8_t> frame);
};

#endif
