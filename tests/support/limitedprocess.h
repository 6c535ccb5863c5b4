#ifndef LIMITEDPROCESS_H
#define LIMITEDPROCESS_H

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

// A child process whose files may not grow past fileSizeLimit bytes, as on a
// full disk: a write beyond it fails (SIGXFSZ is ignored) instead of ending
// the process. Set the limit before start().
class LimitedProcess : public QProcess
{
public:
    rlim_t fileSizeLimit = RLIM_INFINITY;

protected:
    void setupChildProcess() override
    {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

#endif
