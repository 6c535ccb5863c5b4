// Runs arbitrary bytes as a line-language script of the script runner. Inputs
// that would open ports or sleep are skipped (they would reach real devices or
// only wait); scripts may loop for ever, which is theirs to do, so a watchdog
// stops each run after a short while.
#include "scriptrunner/scriptrunner.h"
#include "scriptrunner/scriptsyntax.h"

#include <QBuffer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray script(reinterpret_cast<const char *>(data), static_cast<int>(size));
    if (script.contains("port") || script.contains("-sleep"))
        return 0;

    // The lexical layer on every line, whatever the dispatcher makes of it.
    for (const QByteArray &raw : script.split('\n')) {
        QByteArray word, args, bytes;
        ScriptSyntax::splitCommand(ScriptSyntax::cleanLine(raw), &word, &args);
        for (const QByteArray &field : ScriptSyntax::fields(args))
            ScriptSyntax::parseBytes(field, &bytes);
    }

    ScriptRunner runner;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    runner.setOutput(&out);
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!done.wait_for(guard, std::chrono::milliseconds(10), [&] { return finished; }))
            runner.stop();
    });
    QBuffer source(&script);
    runner.run(&source);
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    return 0;
}
