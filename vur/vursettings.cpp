/*
 * Loads and stores the line settings as one QDataStream record; reading and writing must keep the
 * same field order, since the stream carries no field names.
 */
#include "vur/vursettings.h"

#include "platform/boundedfile.h"
#include "platform/checkedsave.h"

#include <QDataStream>
#include <QFileInfo>
#include <QSaveFile>

bool VurSettings::read(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path))
        return true;
    QByteArray bytes;
    if (!readBoundedFile(path, maxFileBytes, &bytes, error))
        return false;
    // Without this exit, zero bytes would put the stream in ReadPastEnd and be reported as damage.
    if (bytes.isEmpty())
        return true;
    QDataStream in(bytes);
    // Fields land in a temporary, so a file cut short after the port changes none of this object's
    // values.
    VurSettings read;
    in >> read.address >> read.port >> read.baudRate >> read.parity >> read.dataBits >>
        read.stopBits;
    if (in.status() != QDataStream::Ok) {
        *error = QStringLiteral("файл повреждён или короче своих полей");
        return false;
    }
    *this = read;
    return true;
}

bool VurSettings::write(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QDataStream out(&file);
    out << address << port << baudRate << parity << dataBits << stopBits;
    return commitCheckedSave(file, error);
}
