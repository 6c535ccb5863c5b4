#include "scriptrunner/modbusline.h"

#include <algorithm>
#include <cstdio>

namespace {
const int quietAfterFailureMs = 100;
}

uint16_t ModbusLine::crc16(const uint8_t *data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

std::vector<uint8_t> ModbusLine::withCrc(std::vector<uint8_t> frame)
{
    const uint16_t crc = crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

int ModbusLine::frameLength(const uint8_t *header)
{
    return (header[1] & 0x80) ? 5 : 3 + header[2] + 2;
}

int ModbusLine::readFrame(uint8_t *in, int capacity, long long deadlineNs, bool *complete)
{
    *complete = false;
    const int header = 3;
    int got = readBefore(reinterpret_cast<char *>(in), std::min(header, capacity), deadlineNs);
    if (got < header)
        return got;
    const int total = frameLength(in);
    const int wanted = std::min(total, capacity);
    got += readBefore(reinterpret_cast<char *>(in) + got, wanted - got, deadlineNs);
    *complete = got == total;
    return got;
}

int ModbusLine::transaction(const uint8_t *request, int length, uint8_t *answer, int answerLength)
{
    if (length < 2 || answerLength < 1)
        return 0;
    // What a late answer to an earlier request left on the line would be
    // taken for the start of this answer.
    clearInput();
    const std::vector<uint8_t> frame = withCrc(std::vector<uint8_t>(request, request + length));
    const int frameLength = static_cast<int>(frame.size());
    if (write(reinterpret_cast<const char *>(frame.data()), frameLength) != frameLength)
        return 0;

    const int capacity = answerLength + 2;
    std::vector<uint8_t> in(static_cast<size_t>(capacity));
    bool complete = false;
    const int got = readFrame(in.data(), capacity, monotonicNs() + readWaitMs(capacity) * 1000000LL,
                              &complete);
    const int body = got - 2;
    const uint16_t crc = body > 0 ? crc16(in.data(), static_cast<size_t>(body)) : 0;
    if (!complete || in[static_cast<size_t>(body)] != (crc & 0xFF) ||
        in[static_cast<size_t>(body) + 1] != (crc >> 8)) {
        // The device may still be answering: let it finish, or its answer
        // would be taken for the answer to the next request.
        drainUntilQuiet(quietAfterFailureMs);
        return 0;
    }
    if (in[1] != request[1]) {
        std::printf("Device ERROR\r\n");
        return 0;
    }
    for (int i = 0; i < body; ++i)
        answer[i] = in[static_cast<size_t>(i)];
    return body;
}
