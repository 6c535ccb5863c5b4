/*
 * Reads a whole file into memory under a size limit. Paths beginning with ':' go through QFile in
 * readResource(); others go through openBoundedInput() and a read loop that checks the limit
 * again. *contents is empty after a failure, and *error is written only then.
 */
#include "platform/boundedfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool readResource(const QString &path, qint64 maxBytes, QByteArray *contents, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > maxBytes) {
        *error = QString::fromStdString(inputTooLarge(maxBytes));
        return false;
    }
    *contents = file.readAll();
    return true;
}

} // namespace

bool readBoundedFile(const QString &path, qint64 maxBytes, QByteArray *contents, QString *error)
{
    contents->clear();
    if (path.startsWith(QLatin1Char(':')))
        return readResource(path, maxBytes, contents, error);
    std::string why;
    const int fd = openBoundedInput(QFile::encodeName(path).constData(), maxBytes, &why);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    // A file that grows while it is read is cut off one byte past the limit
    // and refused, never read on without end.
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal can interrupt the call before it has taken a byte, so repeating it loses
        // nothing.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(chunk, int(n));
        // Exactly maxBytes is accepted. With a limit of 100000, a first full chunk of 65536 passes
        // and a second makes 131072, which is refused.
        if (bytes.size() > maxBytes) {
            *error = QString::fromStdString(inputTooLarge(maxBytes));
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    *contents = bytes;
    return true;
}
