#include "converter/manager.h"

#include "converter/cadresdescription.h"
#include "converter/historydatabase.h"
#include "converter/parameterreader.h"
#include "converter/sampleinsert.h"

#include <QDir>
#include <QSqlDatabase>
#include <QThread>
#include <QXmlStreamReader>

#include <cmath>

Manager::Manager(const QString &folder, QObject *parent)
    : ConversionWorker(parent), m_folder(QDir::cleanPath(folder) + QLatin1Char('/'))
{
}

Manager::~Manager() = default;

bool Manager::createTables()
{
    if (HistoryDatabase::createTables())
        return true;
    writeConsole(QStringLiteral("Can not create table in database\n"));
    return false;
}

bool Manager::completeTables()
{
    if (!HistoryDatabase::createMissingTables()) {
        writeConsole(QStringLiteral("Can not create table in database\n"));
        return false;
    }
    qint64 named = 0;
    if (!HistoryDatabase::countParameters(&named))
        return false;
    return named > 0 || importParameterNames();
}

bool Manager::insertParameter(int id, const QString &name)
{
    if (!HistoryDatabase::insertParameter(id, name)) {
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
