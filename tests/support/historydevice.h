#ifndef HISTORYDEVICE_H
#define HISTORYDEVICE_H

#include "tests/support/simulatedpeer.h"

#include <QByteArray>
#include <QList>
#include <QMap>

// A simulated device that keeps history files and serves them over Modbus
// function 20 in the device's own layout: slave 15; reference type 1 opens a
// path (the folder, or the folder followed by a file name), reference type 6
// with file 0x0020 reads `length` bytes at the byte offset given as record
// number. The folder's listing is one 10-byte record per file, the name
// padded with zeros, and a file opens by the name listed. A read at or past
// the end answers a record without data. Answers go out paced at the baud
// rate given (0: at once): after the request and the 3.5 characters of
// silence that end it, each answer arrives whole when its last byte would
// have (SimulatedPeer::sendWhole). An answer may be delayed; the device goes
// on taking requests meanwhile and answers them in order, so the answers of
// a slow device pile up behind each other as on a real line. Faults can be
// injected into read answers.
class HistoryDevice : public SimulatedPeer
{
public:
    enum Fault {
        Silence,        // no answer
        BadCrc,         // the answer's CRC is wrong
        Exception,      // function 0x94, code 04
        OversizedCount, // the byte count claims more than is sent
        HangUp,         // the device goes away (its adapter pulled out)
        Late,           // the answer comes the fault's delay later
        Truncated,      // the device stops after the answer's first five bytes
        ShortRecord     // one data byte less than asked for
    };
    enum { OpenRequest = -2 };
    // A listing record holds this many bytes of a name.
    enum { nameLength = 10 };

    explicit HistoryDevice(int baud = 57600);
    ~HistoryDevice() override;

    void setFolder(const QByteArray &folder) { m_folder = folder; }
    // The device keeps a file under the name its listing shows, so that the
    // name a reader is given opens the file: a longer name is cut to its
    // first nameLength bytes.
    void addFile(const QByteArray &name, const QByteArray &content);
    // Adds every file of a local folder; false, with the reason in why, when
    // the folder cannot be read or two of its names would be listed alike
    // (one of those files could never be opened).
    bool serveFolder(const QString &path, QString *why);
    // A fault for reads of `path` (empty: any) at `offset` (-1: any), or for
    // opens of `path` with the offset OpenRequest, for the next `times` such
    // requests (-1: always); delayMs for Late.
    void addFault(Fault fault, const QByteArray &path, int offset, int times, int delayMs = 0);
    // Every answer, opens included, comes this much later: a slow device.
    void setAnswerDelay(int ms) { m_delayMs = ms; }
    // Answers nothing at all.
    void setSilent(bool silent) { m_silent = silent; }

    // Every request received, CRC included, in order, and when each was
    // whole on the line (monotonicNs()).
    QList<QByteArray> requests() const;
    QList<long long> requestTimes() const;

protected:
    void onByte(char c) override;
    void onIdle(long long nowNs, long long lastByteNs) override;

private:
    struct FaultRule
    {
        Fault fault;
        QByteArray path;
        int offset;
        int times;
        int delayMs;
    };
    struct Reply
    {
        QByteArray bytes; // without CRC; empty: no answer
        bool badCrc = false;
        int cutTo = -1; // send only this many bytes (-1: all)
        int delayMs = 0;
    };
    void handle(const QByteArray &request);
    QByteArray openAnswer(const QByteArray &path);
    Reply readAnswer(int offset, int length);
    // Applies the first fault that matches a request (the open path or the
    // path open, the offset and the length asked for) to its reply.
    void applyFault(const QByteArray &path, int offset, int length, Reply *reply);
    void schedule(const Reply &reply);

    // The peer's thread alone: the request coming in, the file open, the
    // device gone.
    QByteArray m_pending;
    QByteArray m_openPath;
    QByteArray m_openContent;
    bool m_isOpen = false;
    bool m_hangUp = false;
    QByteArray m_folder = "/history/";
    // Under m_lock: the files, the faults and the log of requests.
    QMap<QByteArray, QByteArray> m_files;
    QList<FaultRule> m_faults;
    QList<QByteArray> m_requests;
    QList<long long> m_requestTimes;
    mutable std::mutex m_lock;
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_delayMs{0};
};

#endif
