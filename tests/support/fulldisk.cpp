/*
 * Mounts a 256 KiB tmpfs over a temporary folder, so that a test can meet a disk that is really
 * full. The constructor keeps the reason when the mount fails, fill() writes a filler file until
 * no byte is left, and release() deletes that file.
 */
#include "tests/support/fulldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
const char fillerName[] = ".filler";
}

FullDisk::FullDisk()
{
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    m_mounted = ::mount("tervane-fulldisk", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                        MS_NOSUID | MS_NODEV, "size=256k") == 0;
    if (!m_mounted)
        m_why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
}

FullDisk::~FullDisk()
{
    // This runs before m_dir's own destructor deletes the folder; MNT_DETACH unmounts even while a
    // file there is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool FullDisk::mounted(QString *why) const
{
    if (why)
        *why = m_why;
    return m_mounted;
}

QString FullDisk::filePath(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

bool FullDisk::fill()
{
    const QByteArray name = QFile::encodeName(filePath(QString::fromLatin1(fillerName)));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    // Whole pages first, then single bytes up to the last partial page.
    for (size_t size : {sizeof block, size_t(1)}) {
        while (::write(fd, block, size) > 0) {
        }
    }
    // The failed write's errno, read before close() can change it.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void FullDisk::release()
{
    QFile::remove(filePath(QString::fromLatin1(fillerName)));
}
