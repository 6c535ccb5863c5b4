#ifndef ARCHIVEFOLDER_H
#define ARCHIVEFOLDER_H

// Archive folders for the converter's tests: single frames built here, whole
// folders with faults mixed in by archivegen.py (next to this file), whose
// independent decoder also says which history rows a folder must give.

#include "tests/support/testfiles.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <tuple>

namespace ArchiveFolder {

// One 15-byte frame: marker EA EA 08, cadr id, packed time, four data bytes
// (all little-endian).
QByteArray frame(quint32 cadr, quint32 timeWord, quint32 data);
quint32 packTime(int year, int month, int day, int hour, int minute, int second);

// writeFile (testfiles.h) is the one of every test; appendFile adds to a file.
using ::writeFile;
bool appendFile(const QString &path, const QByteArray &bytes);

// Runs archivegen.py with the arguments; false (with its error output in
// *error) when it fails.
bool generate(const QStringList &arguments, QString *error = nullptr);

struct Row
{
    qint64 parameter;
    qint64 time;
    double value;
    bool operator==(const Row &o) const
    {
        return std::tie(parameter, time, value) == std::tie(o.parameter, o.time, o.value);
    }
    bool operator<(const Row &o) const
    {
        return std::tie(parameter, time, value) < std::tie(o.parameter, o.time, o.value);
    }
};

// The rows that a complete import of the folder stores, in import order.
QVector<Row> expectedRows(const QString &folder, QString *error = nullptr);

// The other control station's daily archive files (name -> content) that
// exporting the folder writes, each built on the template file, as the
// generator's own writer makes them. Empty, with the reason in *error, when
// the writer fails.
QMap<QString, QByteArray> expectedDailyFiles(const QString &folder, const QString &templatePath,
                                             QString *error = nullptr);

} // namespace ArchiveFolder

#endif
