/*
 * Fills a temporary file in the target's own directory and renames it once its bytes are written.
 */
#include "scriptrunner/temporaryimage.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

bool writeTemporaryImage(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    // Flushed because the rename happens with the file still open.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // rename() replaces the directory entry itself, a symbolic link included.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    // Until this point a failed return lets the destructor delete the temporary file.
    file.setAutoRemove(false);
    return true;
}
