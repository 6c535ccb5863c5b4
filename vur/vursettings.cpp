#include "vur/vursettings.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

bool VurSettings::read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() == 0)
        return true;
    QDataStream in(&file);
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
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
