#include "platform/lineinterrupter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Its only work is to break the wait it arrives in; without SA_RESTART the
// wait returns EINTR, and the library looks at its descriptor again.
void breakWait(int) {}

int wakeSignal()
{
    static const int signal = [] {
        const int number = SIGRTMIN + 6;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = breakWait;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
        return number;
    }();
    return signal;
}

} // namespace

LineInterrupter::~LineInterrupter()
{
    detach();
}

bool LineInterrupter::attach(int fd, std::string *error)
{
    detach();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::string("cannot watch the line: ") + std::strerror(errno);
        return false;
    }
    ::close(pipeFds[1]);
    const int line = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (line < 0) {
        *error = std::string("cannot watch the line: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        return false;
    }
    wakeSignal();
    std::lock_guard<std::mutex> g(m_lock);
    m_fd = fd;
    m_line = line;
    m_dead = pipeFds[0];
    m_caller = pthread_self();
    m_inCall = false;
    m_cut = Finished;
    m_quit = false;
    m_watcherWakes = Clock::time_point::max();
    m_watcher = std::thread([this] { watch(); });
    return true;
}

void LineInterrupter::detach()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_fd < 0)
            return;
        m_quit = true;
        m_inCall = false;
        if (m_cut != Finished)
            ::dup2(m_line, m_fd);
        m_cut = Finished;
    }
    m_changed.notify_all();
    m_watcher.join();
    ::close(m_line);
    ::close(m_dead);
    m_fd = m_line = m_dead = -1;
}

bool LineInterrupter::begin(int timeoutMs, bool stoppable)
{
    bool wake;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_stop && stoppable)
            return false;
        m_caller = pthread_self();
        m_inCall = true;
        m_stoppable = stoppable;
        m_deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // A watcher that wakes before this deadline sees it then; waking it
        // for every call of a quick exchange would cost a thread switch each.
        wake = m_deadline < m_watcherWakes;
    }
    if (wake)
        m_changed.notify_all();
    return true;
}

LineInterrupter::Outcome LineInterrupter::end()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_inCall = false;
    const Outcome why = m_cut;
    if (why != Finished)
        ::dup2(m_line, m_fd);
    m_cut = Finished;
    return why;
}

void LineInterrupter::stop()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
}

bool LineInterrupter::stopRequested() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_stop;
}

// Under m_lock, within a call: the caller cannot leave end() meanwhile, so
// the signal reaches it inside the call, and the line it finds is the dead
// one from here on.
void LineInterrupter::cut(Outcome why)
{
    ::dup2(m_dead, m_fd);
    m_cut = why;
    pthread_kill(m_caller, wakeSignal());
}

void LineInterrupter::watch()
{
    std::unique_lock<std::mutex> g(m_lock);
    while (!m_quit) {
        if (!m_inCall || m_cut != Finished) {
            m_watcherWakes = Clock::time_point::max();
            m_changed.wait(g);
        } else if (m_stop && m_stoppable) {
            cut(Stopped);
        } else if (Clock::now() >= m_deadline) {
            cut(DeadlinePassed);
        } else {
            m_watcherWakes = m_deadline;
            m_changed.wait_until(g, m_deadline);
        }
    }
}
