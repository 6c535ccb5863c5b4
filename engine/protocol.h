#ifndef PROTOCOL_H
#define PROTOCOL_H

#include <QIODevice>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QXmlStreamReader;
class QXmlStreamWriter;

// The link between one opened device and its line. The object lives in the
// GUI thread; only run() executes in the worker thread. The flags that both
// threads touch are atomic, and every wait of the worker ends early on a
// stop request.
class Protocol : public QThread
{
    Q_OBJECT
public:
    explicit Protocol(QObject *parent = nullptr, bool cyclic = true);
    // Stops and waits for the thread, so that a running protocol is never
    // destroyed under its worker.
    ~Protocol() override;

    virtual void setIODevice(QIODevice *device);
    virtual QString protocolName() const;
    virtual void setCyclic(bool cyclic);
    virtual void pause();
    virtual void resume();
    virtual void resumeIfNotCyclic();
    virtual bool isCyclic() const;
    virtual bool isPaused() const;

    void setProtocolName(const QString &name);
    void setHardwareAddress(int address);
    int hardwareAddress() const;

    // One child of the "protocol" element of a device model file, the reader
    // on its start element: true when it was taken (the reader then stands
    // on its end element), false for an element this protocol does not know.
    virtual bool readElement(QXmlStreamReader &reader);
    // Every child of the current element. Unknown elements are not skipped
    // but looked into, so that known ones wrapped in them are still read.
    void readElements(QXmlStreamReader &reader);
    // The children of the protocol's element: its name and address.
    virtual void writeXml(QXmlStreamWriter &writer) const;
    // The whole "protocol" element, with the type of this protocol's class.
    void writeProtocolElement(QXmlStreamWriter &writer) const;

    // Asks run() to return at its next check and wakes every wait; ends the
    // event loop of the protocols whose run() is one. Follow with wait().
    void requestStop();
    bool stopRequested() const { return m_stop; }
    // requestStop() and wait(); what the worker did is then visible here.
    void stopAndWait();

public slots:
    // Clears an earlier stop request, reports the start, and starts the
    // thread with the inherited priority whatever priority is given.
    void start(QThread::Priority priority);
    void start();

signals:
    void changed_state(bool running);
    // From the worker, as its run ends because the line went away (an adapter
    // pulled out, the other end hung up): why, in the line's words.
    void lineLost(QString reason);

protected:
    void run() override;
    QIODevice *line() const { return m_line; }
    // Waits up to ms, ending early on a stop request or once wakeWhen() holds
    // (checked whenever wake() is called); true when it ended early.
    bool sleepUnless(int ms, const std::function<bool()> &wakeWhen);
    // Makes a sleeping worker look at its conditions again.
    void wake();

private:
    std::atomic<bool> m_cyclic;
    std::atomic<bool> m_paused{false};
    QIODevice *m_line = nullptr;
    QString m_protocolName;
    std::atomic<int> m_hardwareAddress{-1};
    std::atomic<bool> m_stop{false};
    std::mutex m_waitLock;
    std::condition_variable m_waitCondition;
};

#endif
