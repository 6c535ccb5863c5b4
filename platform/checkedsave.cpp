#include "platform/checkedsave.h"

#include "platform/filemode.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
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

// A write that the disk or a size limit cut short in the middle loses its
// reason in Qt ("Unknown error"), and a stream that wrote through the file
// keeps the shortfall to itself, so that the save would "succeed" short. One
// more byte written at the file's end tells both: it fails only where the file
// can grow no further. (A whole file that ends on the last block of a disk
// now full is refused too, with that reason.) The byte is taken back.
bool roomAtEnd(int fd, QString *error)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || ::pwrite(fd, "", 1, info.st_size) != 1 ||
        ::ftruncate(fd, info.st_size) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// Why a write or a flush failed.
QString writeFailure(QSaveFile &file)
{
    QString reason;
    if (file.handle() >= 0 && !roomAtEnd(file.handle(), &reason))
        return reason;
    return file.errorString();
}

} // namespace

// A save only ever replaces a plain file (or makes a new one): renamed over
// a device, a FIFO or a socket, the new file would take the node's place,
// which root may do in /dev.
bool replacesPlainFile(const QString &path, QString *error)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return true;
    *error = S_ISDIR(info.st_mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                   : QStringLiteral("not a plain file");
    return false;
}

bool keepRightsOf(const QString &path, int fd, QString *error)
{
    const int err = keepModeOf(QFile::encodeName(path).constData(), fd);
    if (err != 0)
        *error = QString::fromLocal8Bit(std::strerror(err));
    return err == 0;
}

bool commitCheckedSave(QSaveFile &file, QString *error)
{
    if (!file.isOpen()) {
        *error = file.errorString();
        return false;
    }
    bool whole = file.error() == QFileDevice::NoError && file.flush();
    if (!whole)
        *error = writeFailure(file);
    else
        whole = roomAtEnd(file.handle(), error) && syncedOrUnsupported(file.handle(), error) &&
                replacesPlainFile(file.fileName(), error) &&
                keepRightsOf(file.fileName(), file.handle(), error);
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
    if (!replacesPlainFile(path, error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        *error = writeFailure(file);
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commitCheckedSave(file, error);
}
