#include "engine/protocol.h"

Protocol::Protocol(QObject *parent, bool cyclic) : QThread(parent), m_cyclic(cyclic)
{
    // Emitted in the worker once run() has returned. Passing through a lock
    // of our own here and after wait() makes the end of the worker visible
    // to race checkers, which do not see inside QThread::wait.
    connect(
        this, &QThread::finished, this, [this] { std::lock_guard<std::mutex> lock(m_waitLock); },
        Qt::DirectConnection);
}

Protocol::~Protocol()
{
    stopAndWait();
}

void Protocol::stopAndWait()
{
    requestStop();
    wait();
    std::lock_guard<std::mutex> lock(m_waitLock);
}

void Protocol::setIODevice(QIODevice *device)
{
    m_line = device;
}

QString Protocol::protocolName() const
{
    return m_protocolName;
}

void Protocol::setProtocolName(const QString &name)
{
    m_protocolName = name;
}

void Protocol::setCyclic(bool cyclic)
{
    m_cyclic = cyclic;
    wake();
}

void Protocol::pause()
{
    m_paused = true;
    wake();
}

void Protocol::resume()
{
    m_paused = false;
    wake();
}

void Protocol::resumeIfNotCyclic()
{
    if (!m_cyclic)
        resume();
}

bool Protocol::isCyclic() const
{
    return m_cyclic;
}

bool Protocol::isPaused() const
{
    return m_paused;
}

void Protocol::setHardwareAddress(int address)
{
    m_hardwareAddress = address;
}

int Protocol::hardwareAddress() const
{
    return m_hardwareAddress;
}

void Protocol::requestStop()
{
    m_stop = true;
    wake();
    quit();
}

void Protocol::start(QThread::Priority)
{
    m_stop = false;
    emit changed_state(true);
    QThread::start(QThread::InheritPriority);
}

void Protocol::start()
{
    start(QThread::InheritPriority);
}

void Protocol::run()
{
    if (!m_stop)
        exec();
}

bool Protocol::sleepUnless(int ms, const std::function<bool()> &wakeWhen)
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    return m_waitCondition.wait_for(lock, std::chrono::milliseconds(qMax(ms, 0)),
                                    [&] { return m_stop || wakeWhen(); });
}

void Protocol::wake()
{
    // Taking the lock orders the caller's change before the waiter's check.
    std::lock_guard<std::mutex> lock(m_waitLock);
    m_waitCondition.notify_all();
}
