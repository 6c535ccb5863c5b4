/*
 * Supplies test archives in two ways: frame() and packTime() build single frames byte by byte,
 * while the functions for whole folders leave the work to archivegen.py. These go through run(),
 * which starts Python and judges the outcome, and turn the script's output or files into values a
 * test can compare with.
 */
#include "archivefolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace ArchiveFolder {

namespace {

QString script()
{
    return qEnvironmentVariable("TERVANE_SOURCE_DIR", QStringLiteral(TERVANE_SOURCE_DIR)) +
           QStringLiteral("/tests/support/archivegen.py");
}

bool run(const QStringList &arguments, QByteArray *output, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{script()} + arguments);
    // A script that cannot start, takes more than 120 seconds, crashes or exits with a code other
    // than 0 has failed; *output then stays as it was.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

void putLittleEndian32(QByteArray &bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

QByteArray frame(quint32 cadr, quint32 timeWord, quint32 data)
{
    QByteArray bytes("\xea\xea\x08", 3);
    putLittleEndian32(bytes, cadr);
    putLittleEndian32(bytes, timeWord);
    putLittleEndian32(bytes, data);
    return bytes;
}

quint32 packTime(int year, int month, int day, int hour, int minute, int second)
{
    // Seconds start at bit 0, minutes at 6, hours at 12, days at 17, months at 22 and years since
    // 2000 at 26. So 2026-01-02 03:04:05 gives 1749299461. Nothing is masked, so the caller keeps
    // each part in its range.
    return quint32(second) | quint32(minute) << 6 | quint32(hour) << 12 | quint32(day) << 17 |
           quint32(month) << 22 | quint32(year - 2000) << 26;
}

bool appendFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) &&
           file.write(bytes) == bytes.size();
}

bool generate(const QStringList &arguments, QString *error)
{
    return run(arguments, nullptr, error);
}

QVector<Row> expectedRows(const QString &folder, QString *error)
{
    QByteArray output;
    QVector<Row> rows;
    if (!run({QStringLiteral("decode"), folder}, &output, error))
        return rows;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> fields = line.split('|');
        // Skips the empty piece that split() leaves after the last line break.
        if (fields.size() == 3)
            rows.append({fields[0].toLongLong(), fields[1].toLongLong(), fields[2].toDouble()});
    }
    return rows;
}

QMap<QString, QByteArray> expectedDailyFiles(const QString &folder, const QString &templatePath,
                                             QString *error)
{
    QMap<QString, QByteArray> files;
    // Deleted with its files on return, so their contents are read into the map first.
    QTemporaryDir out;
    if (!run({QStringLiteral("sva"), folder, out.path(), QStringLiteral("--template"),
              templatePath},
             nullptr, error))
        return files;
    const QDir dir(out.path());
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

} // namespace ArchiveFolder
