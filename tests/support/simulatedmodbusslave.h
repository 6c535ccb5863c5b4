#ifndef SIMULATEDMODBUSSLAVE_H
#define SIMULATEDMODBUSSLAVE_H

#include "tests/support/simulatedpeer.h"

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <mutex>
#include <vector>

// A Modbus RTU slave on the far end of a pseudo-terminal pair, for tests.
//
//     SimulatedModbusSlave slave(1);           // slave address 1
//     slave.setHoldingRegister(0x20, 5);
//     QVERIFY(slave.start());
//     SerialLine line(slave.portPath());      // the program under test's end
//     ...
//     slave.waitForRequests(1, 1000);
//     QCOMPARE(slave.requests().first(), QByteArray::fromHex("0103002000017..."));
//
// It answers functions 1 to 6 and 16 from its coils, discrete inputs, holding
// and input registers (all 65536 of each), with exception 01 for other
// functions and 02/03 for bad addresses and quantities. Every frame received and sent is
// logged with CLOCK_MONOTONIC times (monotonicNs()). Faults can be switched on
// for the next n requests addressed to it, or until switched off; a paced
// slave (setBaudRate) takes one character time (10/baud s) per byte on
// receiving and sending. A trickled answer is queued byte by byte, so the
// slave goes on hearing requests and stops at once meanwhile; it is not in
// the log. All methods may be called from any thread while the
// slave runs.
class SimulatedModbusSlave : public SimulatedPeer
{
public:
    // Faults combine: StrayByte | ExceptionAnswer sends a stray byte and then
    // an exception answer.
    enum Fault {
        NoFault = 0,
        Silence = 1,         // no answer at all
        BadCrc = 2,          // last CRC byte inverted
        OtherAddress = 4,    // answered with address + 1
        ExceptionAnswer = 8, // function | 0x80 and the exception code
        StrayByte = 16,      // one byte 0xFF in front of the answer
        LateAnswer = 32,     // answer lateMs() after the request's end on the line
        Trickle = 64,        // each byte of the answer lateMs() after the one before
        HangUp = 128,        // the device goes away (its adapter pulled out) unanswered
        TakeThenHangUp = 256 // the device does what it was asked, then goes away unanswered
    };

    struct Frame
    {
        bool fromMaster;
        QByteArray bytes;
        long long startNs; // first byte seen / written
        long long endNs;   // last byte seen / just before the last write
    };

    explicit SimulatedModbusSlave(quint8 address = 1);
    ~SimulatedModbusSlave() override;

    void setAddress(quint8 address);
    // count < 0: until setFault(NoFault). after: requests addressed to the
    // slave that are still answered well before the faults begin.
    void setFault(int faults, int count = -1, int after = 0);
    void setExceptionCode(quint8 code);
    void setLateMs(int ms);
    // A half-duplex device: it answers ms after a request's end (lateMs()
    // for a LateAnswer) and hears nothing from the request's end until its
    // answer has left the line. 0, the default: it hears while it answers.
    // Its answers are queued whole, so that what it does not hear is seen
    // arriving, and dropped, on time; they are logged when queued.
    void setTurnRoundMs(int ms);

    void setCoil(quint16 address, bool on) { setCell(Coils, address, on); }
    void setDiscreteInput(quint16 address, bool on) { setCell(DiscreteInputs, address, on); }
    void setHoldingRegister(quint16 address, quint16 value) { setCell(Holding, address, value); }
    void setInputRegister(quint16 address, quint16 value) { setCell(Input, address, value); }
    bool coil(quint16 address) const { return cell(Coils, address); }
    quint16 holdingRegister(quint16 address) const { return cell(Holding, address); }

    QList<Frame> log() const;
    // The frames received from the master, in order.
    QList<QByteArray> requests() const;
    void clearLog();
    // Waits until at least n frames came from the master since the last clearLog().
    bool waitForRequests(int n, int timeoutMs) const;

protected:
    void onByte(char c) override;
    void onIdle(long long nowNs, long long lastByteNs) override;
    void beforeLastByte(const QByteArray &bytes, long long startNs, long long nowNs) override;

private:
    // The tables in the order of the functions that read them (1 to 4); a
    // coil or an input bit is 0 or 1.
    enum Table { Coils, DiscreteInputs, Holding, Input, TableCount };

    void setCell(Table table, quint16 address, quint16 value);
    quint16 cell(Table table, quint16 address) const;
    void takeFrame();
    void handleFrame(const QByteArray &frame, long long startNs, long long endNs);
    QByteArray answerTo(const QByteArray &pdu);
    QByteArray writeRegisters(const QByteArray &pdu);
    int frameLength(const QByteArray &rx) const;

    // The frame coming in, from the peer's thread only.
    QByteArray m_rx;
    long long m_rxStart = 0;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_logged;
    quint8 m_address;
    int m_fault = NoFault;
    int m_faultCount = -1;
    int m_faultAfter = 0;
    quint8 m_exceptionCode = 4;
    int m_lateMs = 400;
    int m_turnRoundMs = 0;
    long long m_deafUntilNs = 0; // the peer's thread only
    std::vector<quint16> m_tables[TableCount];
    QList<Frame> m_log;
};

#endif
