#ifndef HISTORYDEVICE_H
#define HISTORYDEVICE_H

#include "tests/support/ptypair.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <atomic>
#include <mutex>
#include <thread>

// A simulated device on the master side of a pseudo-terminal that keeps
// history files and serves them over Modbus function 20 in the device's own
// layout: slave 15; reference type 1 opens a path (the folder, or the folder
// followed by a file name), reference type 6 with file 0x0020 reads
// `length` bytes at the byte offset given as record number. The folder's
// listing is one 10-byte record per file, the name padded with zeros. A read
// at or past the end answers a record without data. Answers go out paced at
// the baud rate given (0: at once): after the time the request itself took
// on such a line, each answer arrives when its last byte would have. Faults can be injected into
// read answers.
class HistoryDevice
{
public:
    enum Fault {
        Silence,       // no answer
        BadCrc,        // the answer's CRC is wrong
        Exception,     // function 0x94, code 04
        OversizedCount, // the byte count claims more than is sent
        HangUp          // the device goes away (its adapter pulled out)
    };

    explicit HistoryDevice(PtyPair &pty, int baud = 57600);
    ~HistoryDevice();
    HistoryDevice(const HistoryDevice &) = delete;
    HistoryDevice &operator=(const HistoryDevice &) = delete;

    void setFolder(const QByteArray &folder) { m_folder = folder; }
    void addFile(const QByteArray &name, const QByteArray &content);
    // Adds every file of a local folder.
    bool serveFolder(const QString &path);
    // A fault for reads of `path` (empty: any) at `offset` (-1: any), for
    // the next `times` such reads (-1: always).
    void addFault(Fault fault, const QByteArray &path, int offset, int times);
    // Answers nothing at all.
    void setSilent(bool silent) { m_silent = silent; }

    void start();
    void stop();
    // Every request received, CRC included, in order.
    QList<QByteArray> requests() const;

private:
    struct FaultRule
    {
        Fault fault;
        QByteArray path;
        int offset;
        int times;
    };
    void serve();
    void handle(const QByteArray &request);
    QByteArray openAnswer(const QByteArray &path);
    QByteArray readAnswer(int offset, int length, bool *faulted);
    void send(QByteArray answer, bool badCrc);
    bool takeFault(int offset, Fault *fault);

    PtyPair &m_pty;
    const int m_baud;
    QByteArray m_folder = "/history/";
    QMap<QByteArray, QByteArray> m_files;
    QByteArray m_openPath;
    QByteArray m_openContent;
    bool m_isOpen = false;
    long long m_answerFrom = 0;
    QList<FaultRule> m_faults;
    QList<QByteArray> m_requests;
    mutable std::mutex m_lock;
    std::atomic<bool> m_silent{false};
    bool m_hangUp = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

#endif
