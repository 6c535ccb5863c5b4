// Runs arbitrary bytes as a token-language script, on lines that accept
// everything and never answer, with no real waits; a run ends at the end of
// the script or after a bounded amount of work.
#include "quillex/interpreter.h"
#include "quillex/ioline.h"

#include <cstdint>
#include <cstdio>

namespace {

const long workLimit = 1000;

class SilentLine : public IOline
{
public:
    explicit SilentLine(Interpreter *interpreter) : m_interpreter(interpreter) {}
    int open(const char *) override { return work() && (m_open = true); }
    int reopen(const char *) override { return work() && (m_open = true); }
    void close() override { m_open = false; }
    int isOpen() override { return m_open; }
    int write(const char *, int) override { return work(); }
    int read(char *, int) override
    {
        work();
        return 0;
    }
    void clearInput() override {}

private:
    // Scripts can loop for ever; that is theirs to do, not a fault.
    int work()
    {
        if (++m_work > workLimit)
            m_interpreter->requestStop();
        return 1;
    }

    Interpreter *m_interpreter;
    bool m_open = false;
    long m_work = 0;
};

FILE *sink()
{
    static FILE *null = std::fopen("/dev/null", "r+");
    return null;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *script = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!script)
        return 0;
    Interpreter interpreter;
    interpreter.setLineFactory([&interpreter](char *) { return new SilentLine(&interpreter); });
    interpreter.setSleep([](int) {});
    interpreter.setStreams(sink(), sink(), sink());
    interpreter.setCommandLimit(workLimit);
    interpreter.run(script);
    return 0;
}
