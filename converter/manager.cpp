#include "converter/manager.h"

#include "converter/cadresdescription.h"
#include "converter/parameterreader.h"
#include "converter/sampleinsert.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <QXmlStreamReader>

#include <cmath>

const char *const Manager::historyFileName = "history.sqlite";

namespace {

struct TableTemplate
{
    const char *text;
    const char *names[4];
    int nameCount;
};

const TableTemplate tables[] = {
    {"create table %1(%2 int primary key, %3 varchar(40), %4 int)",
     {"parameters", "id", "parameter_name", "parameter_show"},
     4},
    {"create table %1(%2 int, %3 int, %4 float)", {"data", "parameter_id", "time", "data"}, 4},
    {"create table %1(%2 text, %3 int)", {"files", "name", "size", nullptr}, 3},
};

QString createStatement(const TableTemplate &table)
{
    QString text = QString::fromLatin1(table.text);
    for (int i = 0; i < table.nameCount; ++i)
        text = text.arg(QLatin1String(table.names[i]));
    return text;
}

} // namespace

Manager::Manager(const QString &folder, QObject *parent)
    : ConversionWorker(parent), m_folder(QDir::cleanPath(folder) + QLatin1Char('/'))
{
}

Manager::~Manager() = default;

bool Manager::createTables()
{
    QSqlQuery query;
    for (const TableTemplate &table : tables) {
        if (!query.exec(createStatement(table))) {
            writeConsole(QStringLiteral("Can not create table in database\n"));
            return false;
        }
    }
    return true;
}

bool Manager::completeTables()
{
    const QStringList present = QSqlDatabase::database().tables();
    QSqlQuery query;
    for (const TableTemplate &table : tables) {
        if (present.contains(QLatin1String(table.names[0])))
            continue;
        if (!query.exec(createStatement(table))) {
            writeConsole(QStringLiteral("Can not create table in database\n"));
            return false;
        }
    }
    if (!query.exec(QStringLiteral("select count(*) from parameters")) || !query.next())
        return false;
    const bool named = query.value(0).toLongLong() > 0;
    query.finish();
    return named || importParameterNames();
}

bool Manager::insertParameter(int id, const QString &name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("insert into parameters values(?, ?, 1)"));
    query.bindValue(0, id);
    query.bindValue(1, name);
    if (!query.exec()) {
        writeConsole(QStringLiteral("Can not write to table in database\n"));
        emit log(tr("[!!]Не удаётся выполнить запись в таблицу базы данных"));
        m_complete = false;
        return false;
    }
    return true;
}

// The names come from the same frame table as the decoding, so a database
// made without a cadres.xml in the working directory still names its
// parameters.
bool Manager::importParameterNames()
{
    QString searched;
    const std::unique_ptr<QFile> file = openCadresDescription(&searched);
    if (!searched.isEmpty())
        writeConsole(searched);
    if (!file) {
        writeConsole(QStringLiteral("Can not open file\r\n"));
        emit log(tr("[!!]Не удаётся открыть файл описания"));
        m_complete = false;
        return false;
    }
    QSqlDatabase database = QSqlDatabase::database();
    if (!database.transaction()) {
        emit log(tr("[!!]Ошибка открытия транзакции БД"));
        m_complete = false;
        return false;
    }
    QXmlStreamReader xml(file.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            xml.name() != QLatin1String("parameters"))
            continue;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if ((token == QXmlStreamReader::StartElement ||
                 token == QXmlStreamReader::EndElement) &&
                xml.name() == QLatin1String("parameters"))
                break;
            if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("parameter"))
                continue;
            bool ok = false;
            int id = xml.attributes().value(QLatin1String("id")).toInt(&ok);
            if (!ok)
                id = 0;
            insertParameter(id, xml.readElementText(QXmlStreamReader::SkipChildElements));
        }
    }
    database.commit();
    if (xml.hasError())
        writeConsole(xml.errorString() + QLatin1Char('\n'));
    return true;
}

bool Manager::insertSample(const ParameterSample &sample)
{
    // The value is bound as a double to keep every digit; an infinite or
    // undefined value (divisor 0) has no place in the history.
    const bool ok =
        std::isfinite(sample.value) &&
        m_insertSample.insert(qint64(quint32(sample.index)), sample.seconds, sample.value);
    if (!ok) {
        writeConsole(QStringLiteral("Can not insert to the table in database\n"));
        emit log(tr("[!!]Не удаётся выполнить запись в таблицу базы данных"));
        m_complete = false;
    }
    return ok;
}

bool Manager::importArchive(ParameterReader &reader)
{
    QSqlDatabase database = QSqlDatabase::database();
    if (!database.transaction())
        return false;
    ParameterSample sample;
    int result;
    reader.setDateTimes(false); // rows hold the instant alone
    // A conversion stopped from outside (its window closes) leaves the
    // database as it was before the import.
    QThread *thread = QThread::currentThread();
    while ((result = reader.nextSample(sample)) >= 0) {
        // Without a frame table the files would be recorded as read with
        // none of their frames stored.
        if (thread->isInterruptionRequested() || reader.descriptionFailed())
            return rollBack();
        // A value the database refused is not stored, nor would the rest be
        // once the file is recorded as read: the import ends with nothing
        // kept, and the next run reads the same frames again. Only a value
        // that cannot be stored at all (divisor 0) is passed over.
        if (result == 1 && !insertSample(sample) && std::isfinite(sample.value))
            return rollBack();
    }
    if (reader.bookkeepingFailed() || reader.descriptionFailed())
        return rollBack();
    m_insertSample.release();
    if (database.commit())
        return true;
    database.rollback();
    return false;
}

bool Manager::rollBack()
{
    m_insertSample.release();
    QSqlDatabase::database().rollback();
    return false;
}
