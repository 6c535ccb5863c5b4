/*
 * Finds names that do not survive decoding by reading the folder's raw entries and comparing
 * bytes, and writes such names in ASCII for messages.
 */
#include "platform/rawfilenames.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

QList<QByteArray> undecodableFileNames(const QString &folder)
{
    QList<QByteArray> names;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') || QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        struct stat info;
        // Follows links; one whose target is missing fails the call and is left out.
        if (fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
            names.append(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QString escapedFileName(const QByteArray &name)
{
    QString text;
    for (const char c : name) {
        const uchar b = uchar(c);
        // The backslash is escaped too, so that \x always begins an escape: a\b becomes a\x5Cb.
        if (b >= 0x20 && b < 0x7f && b != '\\')
            text += QLatin1Char(c);
        else
            text += QString::asprintf("\\x%02X", b);
    }
    return text;
}
