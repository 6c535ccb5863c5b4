#include "tests/support/ptypair.h"

#include "platform/termiosport.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    termios tio;
    tcgetattr(m_slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // A program the test starts must not hold the peer's side open too, or
    // closing it here would not hang up the port.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // The slave descriptor stays open here, so the master never sees a hang-up
    // between two opens of the port by the program under test.
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPair::writeMaster(const QByteArray &bytes)
{
    int done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<int>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p = {m_master, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

QByteArray PtyPair::readMaster(int n, int timeoutMs)
{
    QByteArray out;
    const long long deadline = monotonicNs() + timeoutMs * 1000000LL;
    while (out.size() < n) {
        char buf[512];
        ssize_t r = ::read(m_master, buf, std::min<size_t>(sizeof buf, n - out.size()));
        if (r > 0) {
            out.append(buf, static_cast<int>(r));
            continue;
        }
        long long left = deadline - monotonicNs();
        if (left <= 0)
            break;
        pollfd p = {m_master, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left / 1000000 + 1));
    }
    return out;
}

QByteArray PtyPair::drainMaster()
{
    QByteArray out;
    char buf[512];
    ssize_t r;
    while ((r = ::read(m_master, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<int>(r));
    return out;
}

void PtyPair::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
