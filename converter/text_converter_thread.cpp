#include "converter/text_converter_thread.h"

#include "converter/filecreator.h"
#include "converter/historydatabase.h"
#include "converter/manager.h"
#include "converter/parameterreader.h"

#include <QFile>
#include <QSqlDatabase>

text_converter_thread::text_converter_thread(const QString &folder, int flags,
                                             const QTime &interval, char separator,
                                             const QDateTime &start, const QDateTime &stop,
                                             QObject *parent)
    : ConversionThread(parent), m_interval(interval), m_folder(folder), m_flags(flags),
      m_start(start), m_stop(stop), m_separator(separator)
{
}

void text_converter_thread::run()
{
    setSucceeded(false);
    if (!hasInput())
        return;
    if (QSqlDatabase::drivers().isEmpty())
        reportMissingDrivers();
    const bool ok = convert();
    // The connection's objects are gone once convert returns.
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    // The last line tells whether the conversion as a whole worked.
    if (ok)
        emit log(tr("Готово"));
    else if (isInterruptionRequested())
        emit log(tr("[!!]Конвертация прервана"));
    else
        emit log(tr("[!!]Конвертация завершена с ошибками"));
    setSucceeded(ok);
}

// A folder with neither archive files nor a history database is no archive
// folder (often just the one the window opened on): it gets one line, and
// nothing is written into it.
bool text_converter_thread::hasInput()
{
    if (QFile::exists(HistoryDatabase::filePath(m_folder)) ||
        FolderReader::holdsArchiveFiles(m_folder))
        return true;
    writeConsole(QStringLiteral("No archive files in ") + m_folder + QLatin1Char('\n'),
                 ConversionWorker::StandardError);
    emit log(tr("[!!]В папке %1 нет архивных файлов").arg(m_folder));
    return false;
}

// Runs in the worker: the window shows the text in a box, and the console
// gets it too.
void text_converter_thread::reportMissingDrivers()
{
    const QString text = tr("Внимвние!!! Нет драйверов для работы с базой данных");
    writeConsole(text + QLatin1Char('\n'));
    emit missingDrivers(text);
}

bool text_converter_thread::convert()
{
    const QString path = HistoryDatabase::filePath(m_folder);
    bool created = !QFile::exists(path);
    if (created)
        emit log(m_folder + tr("Создание базы данных"));
    else
        emit log(tr("Обновление базы данных"));

    if (!HistoryDatabase::openDefault(path)) {
        writeConsole(QStringLiteral("Can not open database ") + path + QLatin1Char('\n'));
        emit log(tr("[!!]Не удаётся открыть базу данных"));
        return false;
    }
    QSqlDatabase database = QSqlDatabase::database();
    // An empty file (left by a run that never wrote) is a new database.
    if (!created && database.tables().isEmpty())
        created = true;
    bool ok = true;
    if (m_flags & Rebuild)
        ok = clearDatabase();
    if (!importFolder(created)) {
        ok = false;
        if (isInterruptionRequested()) {
            database.close();
            return false;
        }
    }
    if (!exportText())
        ok = false;
    database.close();
    return ok;
}

bool text_converter_thread::clearDatabase()
{
    emit log(tr("Очистка базы данных"));
    if (HistoryDatabase::clear())
        return true;
    emit log(tr("[!!]Не удаётся очистить базу данных"));
    return false;
}

bool text_converter_thread::importFolder(bool created)
{
    Manager manager(m_folder);
    relay(&manager);
    if (created || (m_flags & Rebuild))
        manager.createTables();
    manager.completeTables();
    QSqlDatabase database = QSqlDatabase::database();
    ParameterReader reader(m_folder, &database);
    relay(&reader);
    emit percent(0);
    // A gap the import went on past (a file left unread, a value or a name
    // not stored, a data byte the frame table cannot place) fails the run,
    // though what was read is kept: the user must see it, and the next run
    // reads an unread file once it can.
    if (manager.importArchive(reader))
        return reader.complete() && manager.complete();
    if (!isInterruptionRequested())
        emit log(tr("[!!]Не удаётся записать данные в базу данных"));
    return false;
}

bool text_converter_thread::exportText()
{
    emit log(tr("Генерация текстового файла"));
    emit percent(0);
    FileCreator creator;
    relay(&creator);
    if (creator.create(m_folder, m_flags & Spreadsheet, (m_flags >> 1) & 1, m_interval, m_start,
                       m_stop, m_separator) ||
        creator.periodEmpty())
        return true;
    if (!isInterruptionRequested())
        emit log(tr("[!!]Текстовый файл не записан"));
    return false;
}
