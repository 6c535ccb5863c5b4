#include "platform/baudrate.h"
#include "platform/termiosport.h"
#include "tests/support/libmodbusslave.h"
#include "tests/support/rtuframe.h"
#include "tests/support/simulatedmodbusslave.h"
#include "tests/support/timing.h"
#include "tests/vur/benchtestsupport.h"
#include "vur/planrun.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(TestPlan)

// Runs of a plan through libmodbus against the simulated slave (whose log
// shows every request) and libmodbus's own slave: the order of the requests,
// what the pane and the debug output get, that writes leave the device as it
// was, and what happens when requests or the line fail.
class TestPlanRun : public QObject
{
    Q_OBJECT
private slots:
    void runsInOrder_data();
    void runsInOrder();
    void skipsWritesAfterFailedRead_data();
    void skipsWritesAfterFailedRead();
    void reportsFailedRequests_data();
    void reportsFailedRequests();
    void stopsWithoutLine_data();
    void stopsWithoutLine();
    void setsBaudRate_data();
    void setsBaudRate();
    void logsRequestTimes();
    void stopsOnRequest();
    void endsTrickledAnswersAtDeadline();
    void stopsBetweenBytes_data();
    void stopsBetweenBytes();
    void stopsWhenLineGoes_data();
    void stopsWhenLineGoes();
    void writeBackEndings_data();
    void writeBackEndings();
    void stopsWaitForSilence();
    void dropsLateAnswers_data();
    void dropsLateAnswers();
    void waitsWhileRequestIsOnLine_data();
    void waitsWhileRequestIsOnLine();
    void answerWaitCountsToFirstByte_data();
    void answerWaitCountsToFirstByte();
    void restoresOnHalfDuplexDevice_data();
    void restoresOnHalfDuplexDevice();
    void nextRunTakesNoEarlierAnswer_data();
    void nextRunTakesNoEarlierAnswer();
    void nextRunWritesNoEarlierValues();
};

namespace {

quint16 pattern(int function, int address)
{
    return quint16((function * 7919 + address * 104729) & 0xffff);
}

// A request in short: function, first register, then the count of a read or
// a 16 write, or the value of a 06 write ("06 32 =1").
QString describe(const QByteArray &frame)
{
    const auto word = [&](int at) { return quint8(frame[at]) << 8 | quint8(frame[at + 1]); };
    const int function = quint8(frame[1]);
    QString text = QStringLiteral("%1 %2 ").arg(function, 2, 10, QLatin1Char('0')).arg(word(2));
    return text + (function == 6 ? "=" : "n") + QString::number(word(4));
}

QStringList described(const QList<QByteArray> &frames)
{
    QStringList out;
    for (const QByteArray &f : frames)
        out << describe(f);
    return out;
}

QStringList repeated(const QStringList &items, int times)
{
    QStringList out;
    for (int i = 0; i < times; ++i)
        out += items;
    return out;
}

// Debug lines with their milliseconds replaced by "#".
QStringList withoutTimes(const QStringList &lines)
{
    QStringList out;
    for (QString line : lines)
        out << line.replace(QRegularExpression("/ \\d+$"), "/ #");
    return out;
}

struct RunResult
{
    QStringList pane;
    QStringList debug;
    QStringList failures;
};

RunResult runPlan(const TestPlan &plan, int count, const LineSettings &line)
{
    DebugCapture debug;
    PlanRun run(plan, count, line);
    QSignalSpy pane(&run, &PlanRun::paneLine);
    QSignalSpy failed(&run, &PlanRun::failed);
    run.start();
    run.wait();
    RunResult result;
    for (const QList<QVariant> &args : pane)
        result.pane << args.first().toString();
    for (const QList<QVariant> &args : failed)
        result.failures << args.first().toString();
    result.debug = debug.lines();
    return result;
}

LineSettings lineTo(const QString &port, int slave = 17)
{
    LineSettings line;
    line.port = port;
    line.baudRate = 115200;
    line.parity = 'N';
    line.slave = slave;
    return line;
}

// Register maps alike in both slaves: each register's value from its address.
template <class Slave> void fill(Slave &slave)
{
    for (int a = 0; a < 100; ++a) {
        slave.setHoldingRegister(a, pattern(3, a));
        slave.setInputRegister(a, pattern(4, a));
    }
}

// A run of plan, stopped pauseMs after its first request reached the
// slave; false when the request never came or the run did not end.
bool stopAfterFirstRequest(const TestPlan &plan, const LineSettings &line,
                           const SimulatedModbusSlave &slave, int pauseMs)
{
    DebugCapture quiet;
    PlanRun run(plan, 500, line);
    run.start();
    // The run's first wait for a silent line is 2.6 s at 1200 baud.
    const bool asked = slave.waitForRequests(1, 10000);
    if (asked && pauseMs > 0)
        QTest::qSleep(pauseMs);
    run.requestStop();
    return run.wait(5000) && asked;
}

TestPlan fullPlan()
{
    TestPlan plan;
    plan.ranges16 << RegRange{40, 42};
    plan.regs06 << 32;
    plan.ranges04 << RegRange{5, 7};
    plan.ranges03 << RegRange{10, 12} << RegRange{20, 21};
    return plan;
}

} // namespace

void TestPlanRun::runsInOrder_data()
{
    QTest::addColumn<bool>("simulated");
    QTest::newRow("simulated slave") << true;
    QTest::newRow("libmodbus slave") << false;
}

void TestPlanRun::runsInOrder()
{
    QFETCH(bool, simulated);
    SimulatedModbusSlave simulatedSlave(17);
    LibmodbusSlave libmodbusSlave(17);
    QString port;
    if (simulated) {
        fill(simulatedSlave);
        QVERIFY(simulatedSlave.start());
        port = simulatedSlave.portPath();
    } else {
        fill(libmodbusSlave);
        QVERIFY2(libmodbusSlave.start(), qPrintable(libmodbusSlave.errorString()));
        port = libmodbusSlave.portPath();
    }

    const RunResult result = runPlan(fullPlan(), 3, lineTo(port));

    QCOMPARE(result.failures, QStringList());
    const QString four = QStringLiteral("%1 %2 %3 ")
                             .arg(pattern(4, 5))
                             .arg(pattern(4, 6))
                             .arg(pattern(4, 7));
    QCOMPARE(result.pane, repeated({QString::number(pattern(3, 10))}, 3) +
                              repeated({QString::number(pattern(3, 20))}, 3) +
                              repeated({four}, 3));
    const QString sixteen = QStringLiteral("3  -  %1  16/ #").arg(pattern(3, 40));
    QCOMPARE(withoutTimes(result.debug), QStringList{"Errorcode:  0"} +
                                             repeated({"3/ #"}, 6) + repeated({"4/ #"}, 3) +
                                             repeated({"1 6/ #"}, 3) + repeated({sixteen}, 3));
    for (int a : {32, 40, 41, 42}) {
        const quint16 now = simulated ? simulatedSlave.holdingRegister(a)
                                      : libmodbusSlave.holdingRegister(a);
        QCOMPARE(now, pattern(3, a));
    }
    if (!simulated)
        return;
    const QString saved = QString::number(pattern(3, 32));
    QCOMPARE(described(simulatedSlave.requests()),
             repeated({"03 10 n3"}, 3) + repeated({"03 20 n2"}, 3) + repeated({"04 5 n3"}, 3) +
                 repeated({"03 32 n1", "06 32 =1", "06 32 =" + saved}, 3) +
                 repeated({"03 40 n3", "16 40 n3"}, 3));
    // The 16 write carries the values read from its range.
    const QByteArray write = simulatedSlave.requests().last();
    QCOMPARE(write.mid(7, 6).toHex(),
             QByteArray::number(pattern(3, 40) | 0x10000, 16).mid(1) +
                 QByteArray::number(pattern(3, 41) | 0x10000, 16).mid(1) +
                 QByteArray::number(pattern(3, 42) | 0x10000, 16).mid(1));
}

void TestPlanRun::skipsWritesAfterFailedRead_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("pane");
    QTest::newRow("06") << 6 << QStringList{"03 32 n1", "03 32 n1", "06 32 =1", "06 32 =9"}
                        << QStringList{QString::fromUtf8("Ошибка 03, адрес 32: Connection timed out"),
                                       QString::fromUtf8("06, адрес 32: запись пропущена, прежнее "
                                                         "значение не прочитано")};
    QTest::newRow("16") << 16 << QStringList{"03 32 n2", "03 32 n2", "16 32 n2"}
                        << QStringList{QString::fromUtf8("Ошибка 03, адрес 32: Connection timed out"),
                                       QString::fromUtf8("16, адрес 32: запись пропущена, значения "
                                                         "не прочитаны")};
}

void TestPlanRun::skipsWritesAfterFailedRead()
{
    QFETCH(int, function);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, pane);
    SimulatedModbusSlave slave(17);
    slave.setHoldingRegister(32, 9);
    QVERIFY(slave.start());
    slave.setFault(SimulatedModbusSlave::Silence, 1);
    TestPlan plan;
    if (function == 6)
        plan.regs06 << 32;
    else
        plan.ranges16 << RegRange{32, 33};
    const RunResult result = runPlan(plan, 2, lineTo(slave.portPath()));
    // The first repetition reads nothing and writes nothing; the second runs whole.
    QCOMPARE(described(slave.requests()), requests);
    QCOMPARE(result.pane, pane);
    QCOMPARE(withoutTimes(result.debug).size(), 2);
    QCOMPARE(slave.holdingRegister(32), quint16(9));
}

void TestPlanRun::reportsFailedRequests_data()
{
    QTest::addColumn<TestPlan>("plan");
    QTest::addColumn<int>("faultAfter");
    QTest::addColumn<QStringList>("pane");
    TestPlan read03;
    read03.ranges03 << RegRange{10, 11};
    TestPlan read04;
    read04.ranges04 << RegRange{5, 5};
    TestPlan write06;
    write06.regs06 << 32;
    TestPlan write16;
    write16.ranges16 << RegRange{40, 40};
    const QString refused = QString::fromUtf8("Illegal data address");
    QTest::newRow("03 read") << read03 << 0
                             << QStringList{QString::fromUtf8("Ошибка 03, адрес 10: ") + refused};
    QTest::newRow("04 read") << read04 << 0
                             << QStringList{QString::fromUtf8("Ошибка 04, адрес 5: ") + refused};
    QTest::newRow("06 write") << write06 << 1
                              << QStringList{QString::fromUtf8("Ошибка 06, адрес 32: ") + refused};
    QTest::newRow("06 restore")
        << write06 << 2
        << QStringList{QString::fromUtf8("Ошибка 06, адрес 32: прежнее значение 9 не "
                                         "восстановлено: ") +
                       refused};
    QTest::newRow("16 write") << write16 << 1
                              << QStringList{QString::fromUtf8("Ошибка 16, адрес 40: ") + refused};
}

void TestPlanRun::reportsFailedRequests()
{
    QFETCH(TestPlan, plan);
    QFETCH(int, faultAfter);
    QFETCH(QStringList, pane);
    SimulatedModbusSlave slave(17);
    slave.setHoldingRegister(32, 9);
    slave.setExceptionCode(2);
    QVERIFY(slave.start());
    slave.setFault(SimulatedModbusSlave::ExceptionAnswer, 1, faultAfter);
    const RunResult result = runPlan(plan, 1, lineTo(slave.portPath()));
    QCOMPARE(result.pane, pane);
    QCOMPARE(result.failures, QStringList());
}

void TestPlanRun::stopsWithoutLine_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<char>("parity");
    QTest::addColumn<int>("slave");
    QTest::addColumn<QString>("reason");
    // "" stands for the simulated slave's port.
    QTest::newRow("no parity") << "" << 9600 << char(0) << 17
                               << QString::fromUtf8("библиотека не приняла параметры линии: ");
    QTest::newRow("no baud rate") << "" << 0 << 'N' << 17
                                  << QString::fromUtf8("библиотека не приняла параметры линии: ");
    QTest::newRow("address beyond 247")
        << "" << 9600 << 'N' << 248 << QString::fromUtf8("библиотека не приняла адрес 248: ");
    QTest::newRow("COM number beyond the map") << "COM2" << 9600 << 'N' << 17 << "COM2";
    QTest::newRow("no such port") << "/nonexistent/ttyTEST" << 9600 << 'N' << 17
                                  << "cannot open /nonexistent/ttyTEST: no such port";
    QTest::newRow("port held by another program")
        << "busy" << 9600 << 'N' << 17 << "the port is busy";
}

void TestPlanRun::stopsWithoutLine()
{
    QFETCH(QString, port);
    QFETCH(int, baud);
    QFETCH(char, parity);
    QFETCH(int, slave);
    QFETCH(QString, reason);
    SimulatedModbusSlave peer(17);
    QVERIFY(peer.start());
    qputenv("TERVANE_COM_PORTS", peer.portPath().toLocal8Bit());
    TermiosPort holder;
    if (port == "busy")
        QVERIFY(holder.open(peer.portPath().toStdString()));
    LineSettings line = lineTo(port.isEmpty() || port == "busy" ? peer.portPath() : port, slave);
    line.baudRate = baud;
    line.parity = parity;
    TestPlan plan;
    plan.ranges03 << RegRange{0, 0};
    plan.regs06 << 1;
    const RunResult result = runPlan(plan, 2, line);
    QCOMPARE(result.failures.size(), 1);
    QVERIFY2(result.failures.first().contains(reason), qPrintable(result.failures.first()));
    QCOMPARE(result.pane, QStringList());
    QVERIFY(!peer.waitForRequests(1, 50));
}

void TestPlanRun::setsBaudRate_data()
{
    QTest::addColumn<int>("baud");
    QTest::newRow("28800, which the library sets as 9600") << 28800;
    QTest::newRow("1200") << 1200;
    QTest::newRow("115200") << 115200;
}

void TestPlanRun::setsBaudRate()
{
    QFETCH(int, baud);
    SimulatedModbusSlave slave(17);
    QVERIFY(slave.start());
    LineSettings line = lineTo(slave.portPath());
    line.baudRate = baud;
    TestPlan plan;
    plan.ranges03 << RegRange{0, 0};
    // The library puts the line's settings back when it closes it, so the
    // rate is read while the run talks.
    DebugCapture quiet;
    PlanRun run(plan, 500, line);
    run.start();
    QVERIFY(slave.waitForRequests(1, 5000));
    const int rate = lineBaudRate(slave.portFd());
    run.requestStop();
    QVERIFY(run.wait(5000));
    QCOMPARE(rate, baud);
}

// The slave answers each request 20 ms after it arrived, so no request can
// take less; the machine's scheduling may add to a few (a loaded machine under
// the sanitizers: up to 26 ms for one request), and the best of a few runs
// shows that the run itself adds next to nothing: not even a 10 ms pause.
void TestPlanRun::logsRequestTimes()
{
    SimulatedModbusSlave slave(17);
    QVERIFY(slave.start());
    slave.setLateMs(20);
    slave.setFault(SimulatedModbusSlave::LateAnswer);
    TestPlan plan;
    plan.ranges03 << RegRange{0, 9};
    const qint64 bestMedian = bestOf(3, 27, [&](qint64 &median) {
        const RunResult result = runPlan(plan, 11, lineTo(slave.portPath()));
        QCOMPARE(result.pane.size(), 11);
        QList<qint64> times;
        for (const QString &line : result.debug.mid(1)) {
            QVERIFY2(line.startsWith("3/ "), qPrintable(line));
            times << line.mid(3).toLongLong();
            QVERIFY2(times.last() >= 20, qPrintable(line));
        }
        std::sort(times.begin(), times.end());
        median = times.at(times.size() / 2);
    });
    QVERIFY2(bestMedian >= 0 && bestMedian <= 27, qPrintable(QString::number(bestMedian)));
}

void TestPlanRun::stopsOnRequest()
{
    SimulatedModbusSlave slave(17);
    QVERIFY(slave.start());
    TestPlan plan;
    plan.ranges03 << RegRange{0, 0};
    plan.regs06 << 5;
    DebugCapture quiet;
    PlanRun run(plan, 500, lineTo(slave.portPath()));
    run.start();
    QVERIFY(slave.waitForRequests(3, 5000));
    run.requestStop();
    QVERIFY(run.wait(5000));
    const int sent = slave.requests().size();
    QVERIFY2(sent < 500, qPrintable(QString::number(sent)));
}

// A device that sends its answer a byte every 300 ms would hold a request for
// over a minute; the request's deadline ends it, and the next one.
void TestPlanRun::endsTrickledAnswersAtDeadline()
{
    SimulatedModbusSlave slave(17);
    QVERIFY(slave.start());
    slave.setLateMs(300);
    slave.setFault(SimulatedModbusSlave::Trickle);
    TestPlan plan;
    plan.ranges03 << RegRange{0, 124};
    const LineSettings line = lineTo(slave.portPath());
    DebugCapture debug;
    PlanRun run(plan, 2, line);
    QSignalSpy pane(&run, &PlanRun::paneLine);
    run.start();
    QVERIFY(run.wait(10000));
    const int deadline = run.deadlineMs(8, 255);
    // The device's 500 ms, the 263 bytes' time at 115200 baud and 100 ms
    // for the machine.
    QCOMPARE(deadline, 500 + 23 + 100);
    // After each failure the bytes that go on trickling in are thrown away,
    // until the line has been given three answer waits to fall silent.
    QStringList lines;
    for (const QList<QVariant> &args : pane)
        lines << args.first().toString();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0),
             QString::fromUtf8("Ошибка 03, адрес 0: нет полного ответа за %1 мс").arg(deadline));
    for (int i : {1, 3}) {
        const QRegularExpression dropped(
            QString::fromUtf8("^Ошибка 03, адрес 0: отброшено опоздавших байт: \\d+; линия не "
                              "умолкла за %1 мс$")
                .arg(3 * (500 + 23)));
        QVERIFY2(dropped.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
    }
    QVERIFY2(lines.at(2).startsWith(QString::fromUtf8("Ошибка 03, адрес 0: ")),
             qPrintable(lines.at(2)));
    const QStringList times = debug.lines().mid(1);
    QCOMPARE(times.size(), 2);
    QVERIFY2(times.first().mid(3).toInt() >= deadline, qPrintable(times.first()));
}

void TestPlanRun::stopsBetweenBytes_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("baud");
    // The request's deadline is 874 ms here.
    QTest::newRow("answer trickled a byte every 300 ms")
        << int(SimulatedModbusSlave::Trickle) << 9600;
    // The request's deadline is 2.8 s here; the stop does not wait for it.
    QTest::newRow("silent device, long answer at 1200 baud")
        << int(SimulatedModbusSlave::Silence) << 1200;
}

void TestPlanRun::stopsBetweenBytes()
{
    QFETCH(int, fault);
    QFETCH(int, baud);
    SimulatedModbusSlave slave(17);
    QVERIFY(slave.start());
    slave.setLateMs(300);
    slave.setFault(fault);
    TestPlan plan;
    plan.ranges03 << RegRange{0, 124};
    LineSettings line = lineTo(slave.portPath());
    line.baudRate = baud;
    DebugCapture quiet;
    PlanRun run(plan, 500, line);
    QSignalSpy pane(&run, &PlanRun::paneLine);
    run.start();
    QVERIFY(slave.waitForRequests(1, 5000));
    // Into the wait for the answer, before the deadline of either.
    QTest::qSleep(300);
    QElapsedTimer timer;
    timer.start();
    run.requestStop();
    QVERIFY(run.wait(3000));
    QVERIFY2(timer.elapsed() < 250, qPrintable(QString::number(timer.elapsed())));
    // The request cut short is not reported as failed.
    QCOMPARE(pane.size(), 0);
    QCOMPARE(slave.requests().size(), 1);
}

void TestPlanRun::stopsWhenLineGoes_data()
{
    QTest::addColumn<TestPlan>("plan");
    QTest::addColumn<int>("answered");
    QTest::addColumn<QStringList>("pane");
    // After the line that says the line is lost; PORT stands for the slave's port.
    QTest::addColumn<QStringList>("lastly");
    TestPlan reads;
    reads.ranges03 << RegRange{10, 10} << RegRange{20, 20};
    reads.ranges04 << RegRange{5, 5};
    TestPlan writes;
    writes.regs06 << 32;
    writes.ranges16 << RegRange{40, 41};
    const QString value = QString::number(pattern(3, 10));
    QTest::newRow("at the first request") << reads << 0 << QStringList() << QStringList();
    QTest::newRow("in the middle of the run")
        << reads << 3 << QStringList{value, value, value} << QStringList();
    // "write 1" may have been taken: the value it replaced is named.
    QTest::newRow("on the 06 write")
        << writes << 1 << QStringList()
        << QStringList{QString::fromUtf8("Ошибка 06, адрес 32: прежнее значение %1 не "
                                         "восстановлено: связь с портом PORT потеряна")
                           .arg(pattern(3, 32))};
}

// The device goes away; every request after would fail at once, a hundred
// thousand lines of "Input/output error" for a long plan.
void TestPlanRun::stopsWhenLineGoes()
{
    QFETCH(TestPlan, plan);
    QFETCH(int, answered);
    QFETCH(QStringList, pane);
    QFETCH(QStringList, lastly);
    SimulatedModbusSlave slave(17);
    fill(slave);
    QVERIFY(slave.start());
    slave.setFault(SimulatedModbusSlave::HangUp, -1, answered);
    const RunResult result = runPlan(plan, 500, lineTo(slave.portPath()));
    QCOMPARE(result.failures, QStringList());
    QCOMPARE(result.pane,
             pane +
                 QStringList{QString::fromUtf8("Тест прерван: связь с портом %1 потеряна")
                                 .arg(slave.portPath())} +
                 lastly.replaceInStrings("PORT", slave.portPath()));
    QCOMPARE(slave.requests().size(), answered + 1);
}

void TestPlanRun::writeBackEndings_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<quint16>("left");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("pane");
    const QStringList all{"03 32 n1", "06 32 =1", "06 32 =9"};
    const QString notRestored =
        QString::fromUtf8("Ошибка 06, адрес 32: прежнее значение 9 не восстановлено: ");
    // PORT stands for the slave's port.
    const QString lost = QString::fromUtf8("связь с портом PORT потеряна");
    QTest::newRow("confirmed") << int(SimulatedModbusSlave::NoFault) << 0 << false << quint16(9)
                               << all << QStringList();
    QTest::newRow("exception") << int(SimulatedModbusSlave::ExceptionAnswer) << 2 << false
                               << quint16(1) << all
                               << QStringList{notRestored + "Slave device or server failure"};
    QTest::newRow("silence") << int(SimulatedModbusSlave::Silence) << 2 << false << quint16(1)
                             << all << QStringList{notRestored + "Connection timed out"};
    // The device took the value but answered as another address.
    QTest::newRow("wrong echo") << int(SimulatedModbusSlave::OtherAddress) << 2 << false
                                << quint16(9) << all
                                << QStringList{notRestored +
                                               QString::fromUtf8("ответило другое устройство")};
    // The stop comes while "write 1" waits 300 ms for its answer.
    QTest::newRow("stop") << int(SimulatedModbusSlave::LateAnswer) << 1 << true << quint16(9)
                          << all << QStringList();
    // The device took "write 1" and went away before it answered.
    QTest::newRow("line lost before the write-back")
        << int(SimulatedModbusSlave::TakeThenHangUp) << 1 << false << quint16(1)
        << QStringList{"03 32 n1", "06 32 =1"}
        << QStringList{QString::fromUtf8("Тест прерван: ") + lost, notRestored + lost};
    QTest::newRow("line lost as it goes out")
        << int(SimulatedModbusSlave::HangUp) << 2 << false << quint16(1) << all
        << QStringList{QString::fromUtf8("Тест прерван: ") + lost, notRestored + lost};
}

// Every way a 06 test can end without the echo of its write-back leaves the
// device perhaps holding the test's value: each is said alike, naming the
// register and the value it had, and kept for the window's box or, when it
// is closing, standard error.
void TestPlanRun::writeBackEndings()
{
    QFETCH(int, fault);
    QFETCH(int, after);
    QFETCH(bool, stop);
    QFETCH(quint16, left);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, pane);
    SimulatedModbusSlave slave(17);
    slave.setHoldingRegister(32, 9);
    QVERIFY(slave.start());
    slave.setLateMs(300);
    slave.setFault(fault, 1, after);
    TestPlan plan;
    plan.regs06 << 32;
    DebugCapture quiet;
    PlanRun run(plan, stop ? 500 : 1, lineTo(slave.portPath()));
    QSignalSpy said(&run, &PlanRun::paneLine);
    run.start();
    if (stop) {
        QVERIFY(slave.waitForRequests(2, 5000));
        run.requestStop();
    }
    QVERIFY(run.wait(10000));
    QTRY_COMPARE(slave.holdingRegister(32), left);
    QCOMPARE(described(slave.requests()), requests);
    pane.replaceInStrings("PORT", slave.portPath());
    QStringList lines;
    for (const QList<QVariant> &args : said)
        lines << args.first().toString();
    QCOMPARE(lines, pane);
    QCOMPARE(run.unconfirmedWriteBacks(), pane.filter(QString::fromUtf8("не восстановлено")));
}

// After a failed request the run waits for the line to keep silent, 2.6 s
// for the longest answer at 1200 baud; a stop does not wait for it.
void TestPlanRun::stopsWaitForSilence()
{
    SimulatedModbusSlave slave(17);
    QVERIFY(slave.start());
    slave.setFault(SimulatedModbusSlave::Silence);
    TestPlan plan;
    plan.ranges03 << RegRange{0, 124};
    LineSettings line = lineTo(slave.portPath());
    line.baudRate = 1200;
    DebugCapture quiet;
    PlanRun run(plan, 500, line);
    std::atomic<int> failures{0};
    QObject::connect(&run, &PlanRun::paneLine, [&failures] { ++failures; });
    run.start();
    // The failure is said before the wait.
    QTRY_VERIFY_WITH_TIMEOUT(failures > 0, 10000);
    QElapsedTimer timer;
    timer.start();
    run.requestStop();
    QVERIFY(run.wait(5000));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(failures.load(), 1);
    QCOMPARE(slave.requests().size(), 1);
}

void TestPlanRun::dropsLateAnswers_data()
{
    QTest::addColumn<TestPlan>("plan");
    QTest::addColumn<int>("answerBytes");
    QTest::addColumn<QStringList>("pane");
    const auto failed = [](int function, int address) {
        return QString::fromUtf8("Ошибка %1, адрес %2: ")
            .arg(function, 2, 10, QLatin1Char('0'))
            .arg(address);
    };
    const auto late = [&](int function, int address, int bytes) {
        return QStringList{failed(function, address) + "Connection timed out",
                           failed(function, address) +
                               QString::fromUtf8("отброшено опоздавших байт: %1").arg(bytes)};
    };
    TestPlan read03;
    read03.ranges03 << RegRange{10, 10} << RegRange{20, 20};
    QTest::newRow("03 read") << read03 << 7
                             << late(3, 10, 7) + QStringList{QString::number(pattern(3, 20))};
    TestPlan read04;
    read04.ranges04 << RegRange{5, 6} << RegRange{15, 16};
    QTest::newRow("04 read") << read04 << 9
                             << late(4, 5, 9) + QStringList{QStringLiteral("%1 %2 ")
                                                                .arg(pattern(4, 15))
                                                                .arg(pattern(4, 16))};
    // Taken for the next read, the late answer would be written back there.
    TestPlan write06;
    write06.regs06 << 32 << 33;
    QTest::newRow("06 write") << write06 << 7
                              << late(3, 32, 7) + QStringList{QString::fromUtf8(
                                                      "06, адрес 32: запись пропущена, прежнее "
                                                      "значение не прочитано")};
    TestPlan write16;
    write16.ranges16 << RegRange{40, 41} << RegRange{50, 51};
    QTest::newRow("16 write") << write16 << 9
                              << late(3, 40, 9) + QStringList{QString::fromUtf8(
                                                      "16, адрес 40: запись пропущена, значения "
                                                      "не прочитаны")};
}

// The device answers its first request 760 ms after it, when the bench has
// given up on it; the next request (another register, the same function and
// size) must not take that answer for its own, show its value or write it
// back: nothing goes out until the late answer has come and gone.
void TestPlanRun::dropsLateAnswers()
{
    QFETCH(TestPlan, plan);
    QFETCH(int, answerBytes);
    QFETCH(QStringList, pane);
    SimulatedModbusSlave slave(17);
    fill(slave);
    QVERIFY(slave.start());
    slave.setLateMs(760);
    slave.setFault(SimulatedModbusSlave::LateAnswer, 1);
    const RunResult result = runPlan(plan, 1, lineTo(slave.portPath()));
    // The late answer did go out, whole, after the request it answers.
    const QList<SimulatedModbusSlave::Frame> log = slave.log();
    QVERIFY(log.size() >= 3);
    QVERIFY(log.at(0).fromMaster && !log.at(1).fromMaster && log.at(2).fromMaster);
    QCOMPARE(log.at(1).bytes.size(), answerBytes);
    for (int a = 0; a < 100; ++a)
        QCOMPARE(slave.holdingRegister(a), pattern(3, a));
    QCOMPARE(result.pane.mid(2), pane.mid(2));
    QCOMPARE(result.pane, pane);
}

void TestPlanRun::waitsWhileRequestIsOnLine_data()
{
    QTest::addColumn<TestPlan>("plan");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<QStringList>("pane");
    QTest::addColumn<QStringList>("debug");
    // The request takes 2.1 s to go out, four times the device's 500 ms.
    TestPlan write16;
    write16.ranges16 << RegRange{0, 122};
    QTest::newRow("16 write of 123 registers")
        << write16 << 0 << QStringList()
        << QStringList{"Errorcode:  0", QStringLiteral("123  -  %1  16/ #").arg(pattern(3, 0))};
    // 67 ms on the line, then 300 ms for the device: in time.
    TestPlan read03;
    read03.ranges03 << RegRange{1, 125};
    QTest::newRow("03 read answered in 300 ms")
        << read03 << 300 << QStringList{QString::number(pattern(3, 1))}
        << QStringList{"Errorcode:  0", "3/ #"};
}

// At 1200 baud the device's time counts from when the request has left the
// line, not from when it was handed to the driver.
void TestPlanRun::waitsWhileRequestIsOnLine()
{
    QFETCH(TestPlan, plan);
    QFETCH(int, lateMs);
    QFETCH(QStringList, pane);
    QFETCH(QStringList, debug);
    SimulatedModbusSlave slave(17);
    fill(slave);
    slave.setBaudRate(1200);
    QVERIFY(slave.start());
    if (lateMs > 0) {
        slave.setLateMs(lateMs);
        slave.setFault(SimulatedModbusSlave::LateAnswer);
    }
    LineSettings line = lineTo(slave.portPath());
    line.baudRate = 1200;
    const RunResult result = runPlan(plan, 1, line);
    QCOMPARE(result.failures, QStringList());
    QCOMPARE(result.pane, pane);
    QCOMPARE(withoutTimes(result.debug), debug);
    for (int a = 0; a < 100; ++a)
        QCOMPARE(slave.holdingRegister(a), pattern(3, a));
}

void TestPlanRun::answerWaitCountsToFirstByte_data()
{
    QTest::addColumn<int>("registers");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<bool>("taken");
    // The answer of 125 registers takes 2.1 s on the line at 1200 baud; the
    // device's 500 ms to begin it are the same as for one register.
    QTest::newRow("125 registers, 800 ms late") << 125 << 800 << false;
    QTest::newRow("1 register, 800 ms late") << 1 << 800 << false;
    QTest::newRow("125 registers, 300 ms") << 125 << 300 << true;
}

// At 1200 baud the device's 500 ms count from when the request has left the
// line to the first byte of its answer, however long the answer.
void TestPlanRun::answerWaitCountsToFirstByte()
{
    QFETCH(int, registers);
    QFETCH(int, lateMs);
    QFETCH(bool, taken);
    SimulatedModbusSlave slave(17);
    fill(slave);
    slave.setBaudRate(1200);
    QVERIFY(slave.start());
    slave.setLateMs(lateMs);
    slave.setFault(SimulatedModbusSlave::LateAnswer, 1);
    LineSettings line = lineTo(slave.portPath());
    line.baudRate = 1200;
    TestPlan plan;
    plan.ranges03 << RegRange{0, registers - 1};
    const RunResult result = runPlan(plan, 1, line);
    QVERIFY(!result.pane.isEmpty());
    if (taken)
        QCOMPARE(result.pane, QStringList{QString::number(pattern(3, 0))});
    else
        QCOMPARE(result.pane.first(), QString::fromUtf8("Ошибка 03, адрес 0: Connection timed out"));
}

void TestPlanRun::restoresOnHalfDuplexDevice_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("after");
    QTest::addColumn<quint16>("left");
    QTest::addColumn<bool>("heard");
    QTest::addColumn<QString>("said");
    const QString notRestored =
        QString::fromUtf8("Ошибка 06, адрес 32: прежнее значение 9 не восстановлено: ");
    QTest::newRow("write-back heard") << int(SimulatedModbusSlave::NoFault) << 0 << quint16(9) << true
                                      << QString();
    // What the device does not hear, it cannot confirm; its answer to
    // "write 1", of the same register, is no confirmation either.
    QTest::newRow("write-back unanswered") << int(SimulatedModbusSlave::Silence) << 2
                                           << quint16(1) << true
                                           << notRestored + "Connection timed out";
    // The device answers "write 1" 850 ms late: after the 501 ms of silence
    // that a stop soon after it begins, within the write-back's answer wait;
    // the write-back goes unheard.
    const QByteArray echo = RtuFrame::withCrc(QByteArray::fromHex("110600200001"));
    QTest::newRow("echo of write 1 after the wait")
        << int(SimulatedModbusSlave::LateAnswer) << 1 << quint16(1) << false
        << notRestored + QString::fromUtf8("ответ %1 не подтверждает запись")
                             .arg(QString::fromLatin1(echo.toHex(' ')));
}

// A stop while "write 1" waits for its answer from a half-duplex device,
// which hears nothing while it turns round (300 ms) and answers: the
// write-back goes out once the line has fallen silent, and only an echo of
// the value written back confirms it; one not confirmed is said.
void TestPlanRun::restoresOnHalfDuplexDevice()
{
    QFETCH(int, fault);
    QFETCH(int, after);
    QFETCH(quint16, left);
    QFETCH(bool, heard);
    QFETCH(QString, said);
    SimulatedModbusSlave slave(17);
    slave.setHoldingRegister(32, 9);
    slave.setTurnRoundMs(300);
    slave.setLateMs(850);
    QVERIFY(slave.start());
    slave.setFault(fault, 1, after);
    TestPlan plan;
    plan.regs06 << 32;
    DebugCapture quiet;
    PlanRun run(plan, 500, lineTo(slave.portPath()));
    QSignalSpy pane(&run, &PlanRun::paneLine);
    run.start();
    QVERIFY(slave.waitForRequests(2, 5000));
    run.requestStop();
    QVERIFY(run.wait(10000));
    QCOMPARE(slave.holdingRegister(32), left);
    QCOMPARE(described(slave.requests()),
             QStringList({"03 32 n1", "06 32 =1"}) + (heard ? QStringList{"06 32 =9"} : QStringList()));
    QVERIFY2(slave.received().endsWith(RtuFrame::withCrc(QByteArray::fromHex("110600200009"))),
             slave.received().toHex().constData());
    const QStringList expected = said.isEmpty() ? QStringList() : QStringList{said};
    QCOMPARE(run.unconfirmedWriteBacks(), expected);
    QStringList lines;
    for (const QList<QVariant> &args : pane)
        lines << args.first().toString();
    QCOMPARE(lines, expected);
}

void TestPlanRun::nextRunTakesNoEarlierAnswer_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<int>("stopAfterMs");
    // The answer comes 300 ms after the request, when the first run is gone.
    QTest::newRow("answer after the stop") << 115200 << 300 << 0;
    // The answer of ten registers takes 208 ms at 1200 baud; the stop comes
    // in the middle of it.
    QTest::newRow("stop while the answer is on the line") << 1200 << 0 << 100;
}

// A run stopped while its device is answering, then another on other
// registers: the second shows its own registers, never the first one's answer.
void TestPlanRun::nextRunTakesNoEarlierAnswer()
{
    QFETCH(int, baud);
    QFETCH(int, lateMs);
    QFETCH(int, stopAfterMs);
    SimulatedModbusSlave slave(17);
    slave.setBaudRate(baud == 115200 ? 0 : baud);
    fill(slave);
    for (int a = 0x100; a <= 0x109; ++a)
        slave.setHoldingRegister(a, pattern(3, a));
    QVERIFY(slave.start());
    if (lateMs > 0) {
        slave.setLateMs(lateMs);
        slave.setFault(SimulatedModbusSlave::LateAnswer, 1);
    }
    LineSettings line = lineTo(slave.portPath());
    line.baudRate = baud;
    TestPlan first;
    first.ranges03 << RegRange{0, 9};
    QVERIFY(stopAfterFirstRequest(first, line, slave, stopAfterMs));
    TestPlan second;
    second.ranges03 << RegRange{0x100, 0x109};
    const RunResult result = runPlan(second, 2, line);
    QVERIFY2(!result.pane.isEmpty(), "no pane lines");
    const QString value = QString::number(pattern(3, 0x100));
    QCOMPARE(result.pane.mid(result.pane.size() - 2), (QStringList{value, value}));
    QVERIFY2(result.pane.size() == 2 ||
                 result.pane.first().startsWith(
                     QString::fromUtf8("Перед тестом: отброшено опоздавших байт: ")),
             qPrintable(result.pane.join('|')));
    QCOMPARE(described(slave.requests()),
             (QStringList{"03 0 n10", "03 256 n10", "03 256 n10"}));
}

// A 16 entry reads its range before it writes the values back, so a run
// stopped in that read leaves an answer as long as a 03 read's on its way:
// the next run's first wait lets it pass too, or another range of the same
// size would be written with this one's values.
void TestPlanRun::nextRunWritesNoEarlierValues()
{
    SimulatedModbusSlave slave(17);
    slave.setBaudRate(1200);
    for (int a = 0; a < 0x200; ++a)
        slave.setHoldingRegister(a, pattern(3, a));
    QVERIFY(slave.start());
    // After the next run's wait had the answer been as short as a 16 echo.
    slave.setLateMs(1000);
    slave.setFault(SimulatedModbusSlave::LateAnswer, 1);
    LineSettings line = lineTo(slave.portPath());
    line.baudRate = 1200;
    TestPlan first;
    first.ranges16 << RegRange{0, 122};
    QVERIFY(stopAfterFirstRequest(first, line, slave, 0));
    TestPlan second;
    second.ranges16 << RegRange{0x100, 0x100 + 122};
    const RunResult result = runPlan(second, 1, line);
    for (int a = 0; a < 0x200; ++a)
        QCOMPARE(slave.holdingRegister(a), pattern(3, a));
    QCOMPARE(described(slave.requests()), (QStringList{"03 0 n123", "03 256 n123", "16 256 n123"}));
    QVERIFY2(result.pane.size() == 1 &&
                 result.pane.first() ==
                     QString::fromUtf8("Перед тестом: отброшено опоздавших байт: 251"),
             qPrintable(result.pane.join('|')));
}

QTEST_GUILESS_MAIN(TestPlanRun)
#include "tst_planrun.moc"
