#include "platform/lasterror.h"
#include "quillex/interpreter.h"
#include "quillex/ioline.h"

#include <QtTest>

#include <future>
#include <string>
#include <thread>

namespace {

// A line on a port map of fakes: com1 has a device that streams 'x' without
// end, com2 one that answers '>' to what it is sent, com3 one that takes
// each byte only after 5 ms though the line's speed would take it at once,
// com4 one that sends an 'x' at every other read, each time before a wait's
// two silent periods have passed; every other port is missing.
class FakeLine : public IOline
{
public:
    int open(const char *options) override
    {
        const std::string o = options;
        m_port = 0;
        for (int port = 1; port <= 4; ++port)
            if (o.find("com" + std::to_string(port) + " ") != std::string::npos)
                m_port = port;
        if (!m_port)
            lasterror::set(lasterror::FileNotFound);
        return m_port ? 1 : 0;
    }
    void close() override { m_port = 0; }
    int isOpen() override { return m_port ? 1 : 0; }
    long charTimeUs() override { return 100; }
    int write(const char *, int count) override
    {
        m_answer = m_port == 2;
        if (m_port == 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * count));
        return 1;
    }
    int read(char *buffer, int count) override
    {
        for (int i = 0; i < count; ++i) {
            if (m_port == 1 || (m_port == 4 && (m_reads++ & 1))) {
                buffer[i] = 'x';
            } else if (m_answer) {
                buffer[i] = '>';
                m_answer = false;
            } else {
                lasterror::set(lasterror::Timeout);
                return 0;
            }
        }
        return 1;
    }

private:
    int m_port = 0;
    bool m_answer = false;
    long m_reads = 0;
};

FILE *fileWith(const QByteArray &bytes)
{
    FILE *f = std::tmpfile();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
    std::rewind(f);
    return f;
}

QByteArray contents(FILE *f)
{
    std::fflush(f);
    std::rewind(f);
    QByteArray out;
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, static_cast<int>(n));
    return out;
}

} // namespace

// A device that talks without end, or now and then, holds neither a port
// search, a drain nor a wait for ever: past the chatter limit the search
// tries the next port, the drain ends and the wait fails. A line that takes a file far slower
// than its speed fails the send.
class TestInterpreterChatter : public QObject
{
    Q_OBJECT
private slots:
    void talkingLineEnds_data();
    void talkingLineEnds();
};

void TestInterpreterChatter::talkingLineEnds_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("findport passes a talking port")
        << QByteArray("-findport COM -b 9600 : \"?\" \">\"\n-jmpbad> bad\n-print found\n"
                      "-jmp> end\n@bad -print none\n@end\n")
        << QByteArray("found\n");
    QTest::newRow("wet on a talking line")
        << QByteArray("-iopatch COM -p com1 \n-wet\n-print after\n") << QByteArray("after\n");
    const QByteArray judged = "\n-jmpbad> bad\n-print seen\n-jmp> end\n@bad -print none\n@end\n";
    QTest::newRow("wait on a talking line")
        << "-iopatch COM -p com1 \n-wait 3 \"OK\"" + judged << QByteArray("none\n");
    QTest::newRow("wait on a line that talks now and then")
        << "-iopatch COM -p com4 \n-wait 2 \"OK\"" + judged << QByteArray("none\n");
    QTest::newRow("waithex on a line that talks now and then")
        << "-iopatch COM -p com4 \n-waithex 2 \"4f 4b\"" + judged << QByteArray("none\n");
    QTest::newRow("waithex on a talking line")
        << "-iopatch COM -p com1 \n-waithex 3 \"4f 4b\"" + judged << QByteArray("none\n");
    QTest::newRow("sendfile to a line that takes it slowly")
        << "-iopatch COM -p com3 \n-errors off\n-sendfile \"slow.bin\"" + judged
        << QByteArray("none\n");
    QTest::newRow("echo drains a talking line first")
        << QByteArray("-iopatch COM -p com1 \n-echo 1 \"a\" \"x\"\n-jmpbad> bad\n-print same\n"
                      "-jmp> end\n@bad -print differs\n@end\n")
        << QByteArray("same\n");
}

void TestInterpreterChatter::talkingLineEnds()
{
    QFETCH(QByteArray, script);
    QFile file("slow.bin");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 's'));
    file.close();
    Interpreter interpreter;
    interpreter.setLineFactory([](char *) { return new FakeLine; });
    interpreter.setSleep([](int) {});
    interpreter.setChatterLimitMs(200);
    FILE *in = fileWith(QByteArray());
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    interpreter.setStreams(in, out, err);
    auto done = std::async(std::launch::async, [&] { interpreter.run(fileWith(script)); });
    const bool ended = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!ended)
        interpreter.requestStop();
    done.wait();
    QVERIFY2(ended, "the script did not end");
    QTEST(contents(out), "out");
    QCOMPARE(contents(err), QByteArray());
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
}

QTEST_GUILESS_MAIN(TestInterpreterChatter)
#include "tst_interpreterchatter.moc"
