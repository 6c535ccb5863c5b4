#include "platform/checkedsave.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// fsync's answer counts only where it reports lost data: a file system
// that cannot sync (EINVAL, EROFS) has written what it was given.
bool syncedOrUnsupported(int fd, QString *error)
{
    if (fd < 0 || ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool commitCheckedSave(QSaveFile &file, QString *error)
{
    if (!file.isOpen()) {
        *error = file.errorString();
        return false;
    }
    bool whole = file.error() == QFileDevice::NoError && file.flush();
    if (!whole)
        *error = file.errorString();
    else
        whole = syncedOrUnsupported(file.handle(), error);
    if (!whole) {
        file.cancelWriting();
        file.commit(); // closes and removes the temporary file
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commitCheckedSave(file, error);
}
