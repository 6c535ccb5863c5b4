#include "scriptrunner/modbusline.h"

#include "engine/modbuscrc.h"

#include <algorithm>

namespace {
const long long msNs = 1000000LL;
} // namespace

// What one transaction knows across its tries.
struct ModbusLine::Exchange
{
    std::vector<uint8_t> frame; // the request with its CRC
    uint8_t function;
    uint8_t *answer;
    int answerLength;
    int minCount;
    long long waitNs;       // how long a try waits for its answer
    int sent = 0;           // tries that went out
    int answered = 0;       // frames with a valid CRC that came back
    bool heard = false;     // anything at all came
    long long firstSent = 0;
    long long lastSent = 0;
    int length = 0; // of the answer taken, 0 while none
};

std::vector<uint8_t> ModbusLine::withCrc(std::vector<uint8_t> frame)
{
    const size_t length = frame.size();
    frame.resize(length + 2);
    putModbusCrc(frame.data(), length);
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

ModbusLine::Heard ModbusLine::receive(Exchange &x, long long deadlineNs)
{
    const int capacity = x.answerLength + 2;
    std::vector<uint8_t> in(static_cast<size_t>(capacity));
    bool complete = false;
    const int got = readFrame(in.data(), capacity, deadlineNs, &complete);
    if (got == 0)
        return Heard::Nothing;
    x.heard = true;
    if (!complete || !hasValidModbusCrc(in.data(), static_cast<size_t>(got)))
        return Heard::Noise;
    const int body = got - 2;
    ++x.answered;
    if (in[1] != x.function) {
        if (onException)
            onException();
        return Heard::Refusal;
    }
    if (in[2] < x.minCount)
        return Heard::Refusal;
    std::copy(in.begin(), in.begin() + body, x.answer);
    x.length = body;
    return Heard::Answer;
}

void ModbusLine::attempt(Exchange &x)
{
    clearInput();
    const int size = static_cast<int>(x.frame.size());
    if (write(reinterpret_cast<const char *>(x.frame.data()), size) != size)
        return;
    x.lastSent = monotonicNs();
    if (x.sent++ == 0)
        x.firstSent = x.lastSent;
    const long long giveUp = x.lastSent + x.waitNs + chatterLimitMs * msNs;
    long long deadline = x.lastSent + x.waitNs;
    bool failed = false;
    while (!gone()) {
        const Heard heard = receive(x, deadline);
        const long long now = monotonicNs();
        if (heard == Heard::Answer || (heard == Heard::Nothing && failed))
            return;
        if (heard != Heard::Nothing || now >= deadline) {
            // This try has failed. When every try has had its answer, none
            // can still come; otherwise only the line's silence tells.
            if (x.answered >= x.sent)
                return;
            failed = true;
            deadline = now + x.waitNs;
        }
        if (now >= giveUp)
            return;
    }
}

void ModbusLine::waitForSilence(long long quietNs)
{
    const long long giveUp = monotonicNs() + quietNs + chatterLimitMs * msNs;
    char sink[256];
    while (!gone() && readBefore(sink, sizeof sink, monotonicNs() + quietNs) > 0 &&
           monotonicNs() < giveUp) {
    }
}

int ModbusLine::transaction(const uint8_t *request, int length, uint8_t *answer, int answerLength,
                            int tries, int minCount)
{
    if (length < 2 || answerLength < 3)
        return 0;
    Exchange x;
    x.frame = withCrc(std::vector<uint8_t>(request, request + length));
    x.function = request[1];
    x.answer = answer;
    x.answerLength = answerLength;
    x.minCount = minCount;
    x.waitNs = readWaitMs(answerLength + 2) * msNs;
    for (int i = 0; i < tries && x.length == 0 && !gone(); ++i)
        attempt(x);
    // Tries left unanswered may still be answered: the next request must
    // not take those answers for its own.
    if (x.heard && x.answered < x.sent)
        waitForSilence(x.waitNs + (x.lastSent - x.firstSent));
    return x.length;
}
