#ifndef PTYPAIR_H
#define PTYPAIR_H

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair for serial tests: the program under test opens
// slavePath() as its serial port, the simulated peer reads and writes the
// master side. Both sides are raw, so every byte passes unchanged.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    // The pair's own descriptor of the slave side, open as long as the pair.
    int slaveFd() const { return m_slave; }
    QString slavePath() const { return m_slavePath; }

    // Peer side helpers on the master descriptor.
    bool writeMaster(const QByteArray &bytes);
    // Reads until n bytes arrived or timeoutMs passed; returns what came.
    QByteArray readMaster(int n, int timeoutMs);
    // Whatever has arrived, without waiting.
    QByteArray drainMaster();
    // Closes the peer's side, as pulling out an adapter does: the port the
    // program opened is hung up. Only while no other thread uses the master.
    void hangUp();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

#endif
