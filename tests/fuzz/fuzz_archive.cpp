// Archive files come from a device's storage and may hold anything: stray
// bytes, frames cut short, impossible times. The input is cut into up to
// three archive files; reading them must end, hand out only parameters of the
// table, record every file in table files, and a second pass over the same
// folder with the same database must find nothing new. With the database a
// file that begins as another one does is read only past what they share, so
// that pass may hand out fewer samples than one without it, never more.
#include "converter/parameterreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Freed at exit, which removes the folder (run.sh also points TMPDIR at its
// own work folder, so a crashed run leaves nothing behind either).
std::unique_ptr<QTemporaryDir> work;
QSqlDatabase *database;

int samples(QSqlDatabase *db, long limit)
{
    ParameterReader reader(work->path(), db);
    ParameterSample sample;
    int result;
    int count = 0;
    long calls = 0;
    while ((result = reader.nextSample(sample)) >= 0) {
        if (result == 1) {
            if (sample.index < 0 || sample.index >= 40 || !sample.time.isValid())
                std::abort();
            ++count;
        }
        if (++calls > limit)
            std::abort();
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    std::freopen("/dev/null", "w", stdout);
    new QCoreApplication(*argc, *argv);
    work = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(work->path()); // no cadres.xml here: the built-in table
    database = new QSqlDatabase(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE")));
    database->setDatabaseName(QStringLiteral(":memory:"));
    if (!database->open())
        std::abort();
    QSqlQuery(*database).exec(QStringLiteral("create table files(name text, size int)"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 2, int(size - 2));
    int cuts[4] = {0, qMin(int(data[0]) * 4, bytes.size()), 0, bytes.size()};
    cuts[2] = qMin(cuts[1] + int(data[1]) * 4, bytes.size());
    for (int i = 0; i < 3; ++i) {
        QFile file(work->path() + QStringLiteral("/000%1").arg(i));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(bytes.mid(cuts[i], cuts[i + 1] - cuts[i]));
    }
    QSqlQuery(*database).exec(QStringLiteral("delete from files"));

    // A frame is at least 15 bytes and gives at most 4 samples.
    const long limit = long(bytes.size()) + 10;
    const int plain = samples(nullptr, limit);
    const int first = samples(database, limit);
    if (first > plain)
        std::abort();
    QSqlQuery count(*database);
    if (!count.exec(QStringLiteral("select count(*) from files")) || !count.next() ||
        count.value(0).toInt() != 3)
        std::abort();
    if (samples(database, limit) != 0)
        std::abort();
    return 0;
}
