#ifndef MODBUSLINE_H
#define MODBUSLINE_H

#include "scriptrunner/blockingcom.h"

#include <cstdint>
#include <functional>
#include <vector>

// A blocking port that frames Modbus RTU itself: every request goes out with
// its CRC-16, every answer must end with a valid one. An answer is read by
// its own length (address, function code and byte count first, then the
// bytes the count gives and the CRC), so that it ends as soon as its last
// byte is in; a try waits for it as long as the port's time-outs allow for
// the longest answer asked for.
//
// Answers name no request, so a late one could pass for the answer to the
// next. A request is therefore sent only while no answer to another one can
// still come: after a try that failed while its answer may still be on its
// way, the line must first fall silent for as long again (what comes
// meanwhile can only answer the same request, and is taken); and after an
// answer that leaves other tries unanswered, the line must fall silent for
// as long again plus the time the tries took, which lets the answers of a
// device that is always late come in and go. A slow device thus gives slow
// answers, never answers to other requests.
class ModbusLine : public BlockingCOM
{
public:
    ModbusLine() : BlockingCOM(false) {}

    // Sends the request (without CRC) up to `tries` times until an answer of
    // at most answerLength bytes (without CRC) comes whose byte count is at
    // least minCount, and copies it into answer. Returns its length, 0 when
    // none came; each answer with another function code (an exception) is
    // told to onException as it comes, since a later try may still succeed.
    int transaction(const uint8_t *request, int length, uint8_t *answer, int answerLength,
                    int tries = 1, int minCount = 0);

    // The frame with its CRC-16 behind it, low byte first.
    static std::vector<uint8_t> withCrc(std::vector<uint8_t> frame);
    // The length of the frame whose first three bytes are given, CRC
    // included: an exception is five bytes, any other answer its byte count
    // and five.
    static int frameLength(const uint8_t *header);

    // A line that never falls silent is left after this long.
    static constexpr int chatterLimitMs = 10000;

    std::function<void()> onException;

private:
    enum class Heard {
        Nothing, // silence until the deadline
        Noise,   // bytes that are no whole frame with a valid CRC
        Refusal, // an answer, but not one to take (an exception, a bad count)
        Answer   // the answer, copied out
    };
    struct Exchange;

    // Reads one frame of at most capacity bytes before the deadline into in;
    // *complete tells whether it came whole. Returns the bytes read.
    int readFrame(uint8_t *in, int capacity, long long deadlineNs, bool *complete);
    Heard receive(Exchange &x, long long deadlineNs);
    // One try: sends the request and listens until its answer came, or the
    // try has failed and the line allows the next.
    void attempt(Exchange &x);
    // Throws away what comes until the line has been silent for quietNs.
    void waitForSilence(long long quietNs);
};

#endif
