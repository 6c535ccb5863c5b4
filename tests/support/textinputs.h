#ifndef TEXTINPUTS_H
#define TEXTINPUTS_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Files no script or text table may be read from, each with the reason the
// programs give: a link with an innocent name to /dev/zero (endless), a FIFO
// without a writer (opening it would wait for one), and a plain file past
// the size limit (sparse, so it costs no disk).
inline const QList<QPair<QString, QByteArray>> &unreadableInputs()
{
    static const QList<QPair<QString, QByteArray>> inputs = {
        {QStringLiteral("zero.txt"), QByteArray("not a plain file")},
        {QStringLiteral("fifo.txt"), QByteArray("not a plain file")},
        {QStringLiteral("huge.txt"), QByteArray("larger than 16 MiB")},
    };
    return inputs;
}

// Makes them in a folder under the names above with the given ending added;
// false when one cannot be made.
inline bool makeUnreadableInputs(const QString &folder, const QString &ending = QString())
{
    const QDir dir(folder);
    const QString zero = dir.filePath("zero.txt" + ending), fifo = dir.filePath("fifo.txt" + ending);
    QFile huge(dir.filePath("huge.txt" + ending));
    QFile::remove(zero);
    QFile::remove(fifo);
    return QFile::link(QStringLiteral("/dev/zero"), zero) &&
           mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 &&
           huge.open(QIODevice::WriteOnly) && huge.resize(17LL * 1024 * 1024);
}

// A writer that comes to a FIFO once, after a while, writes nothing and
// goes: a program that wrongly opened the FIFO to read sees its end then,
// so that its test fails instead of waiting for ever. Nothing happens when
// no one has the FIFO open for reading by then.
class LateFifoWriter
{
public:
    explicit LateFifoWriter(const QString &path, int afterMs = 1000)
        : m_path(QFile::encodeName(path)), m_thread([this, afterMs] {
              std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
              const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~LateFifoWriter() { m_thread.join(); }
    LateFifoWriter(const LateFifoWriter &) = delete;
    LateFifoWriter &operator=(const LateFifoWriter &) = delete;

private:
    const QByteArray m_path;
    std::thread m_thread;
};

#endif
