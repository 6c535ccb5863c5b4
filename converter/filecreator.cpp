/*
 * Exports the history of a period from the database into one text file, a row per time window and
 * a column per parameter. create stores the settings, readParameters builds the heading and sizes
 * the cells, and writeData reads the data once in time order. Values gather in m_gathering;
 * closeGroup accepts or rejects them when the time stamp changes, and writeRow prints the accepted
 * ones from m_committed. Each way out of the row loop goes through finishFile, which either
 * commits the file or discards it.
 */
#include "converter/filecreator.h"

#include "converter/historydatabase.h"
#include "platform/checkedsave.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {

const char timeStampFormat[] = "dd.MM.yy hh:mm:ss";
const int columnWidth = 10;
const int rowsPerHeader = 20;

// Exported dates before this one close the file name with their last day.
// It is the end of the archive's packed time (years 2000 to 2063), so every
// real export names its last day.
QDateTime lastDayBound()
{
    return QDateTime(QDate(2064, 1, 1), QTime(0, 0));
}

// Asks the thread that runs the export, so requestInterruption on that thread stops the row loop.
bool interrupted()
{
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace

FileCreator::FileCreator(QObject *parent) : ConversionWorker(parent) {}

bool FileCreator::create(const QString &folder, bool spreadsheet, bool human, const QTime &interval,
                         const QDateTime &start, const QDateTime &stop, char separator)
{
    m_folder = folder;
    m_spreadsheet = spreadsheet;
    m_human = human;
    m_interval = interval;
    m_start = start;
    m_stop = stop;
    m_separator = separator;
    m_periodEmpty = false;
    // The order matters: readParameters sets the parameter count and the cells that writeData
    // indexes.
    if (!readParameters() || !writeData())
        return false;
    emit log(tr("Записан файл:  %1").arg(m_output.fileName()));
    return true;
}

bool FileCreator::readParameters()
{
    QSqlQuery query;
    if (!HistoryDatabase::selectParameterNames(query)) {
        writeConsole(QStringLiteral("Can not ask to parameter table\r\n"));
        return false;
    }
    m_header = m_spreadsheet ? QStringLiteral("DateTime\tDate\tTime\t")
                             : QStringLiteral("Data             \t");
    int count = 0;
    while (query.next()) {
        m_header += cellText(query.value(1).toString());
        ++count;
    }
    writeConsole(QStringLiteral("Parameters: %1\r\n").arg(count));
    m_parameterCount = count;
    // At least one parameter is needed, because writeData and closeGroup use the last one as a
    // flag.
    if (count == 0)
        return false;
    // m_committed holds the window up to the last accepted time stamp; m_gathering also holds the
    // stamp being read. Copying m_committed back therefore undoes a rejected stamp.
    m_committed.assign(count, ExportCell());
    m_gathering.assign(count, ExportCell());
    return true;
}

bool FileCreator::writeData()
{
    // An invalid interval counts as 0 seconds, which closes a window at the next accepted change
    // of stamp.
    const int intervalSeconds = m_interval.isValid() ? QTime(0, 0).secsTo(m_interval) : 0;
    const QString statement = HistoryDatabase::dataStatement(m_start, m_stop);
    writeConsole(statement);

    // The bounds of the data and their count come first, so that the rows
    // themselves are read once, forward only, and never held in memory.
    QSqlQuery summary;
    QSqlQuery query;
    if (!HistoryDatabase::selectPeriodSummary(summary, m_start, m_stop) || !summary.next() ||
        !HistoryDatabase::selectData(query, m_start, m_stop)) {
        writeConsole(QStringLiteral("Can not ask to data table\r\n"));
        emit log(statement + tr(" Ошибка SQL запроса"));
        return false;
    }
    const qint64 count = summary.value(0).toLongLong();
    if (count == 0 || !query.next()) {
        // True only if the query ended without an error, which tells a period without data from a
        // failed read.
        m_periodEmpty = !query.lastError().isValid();
        writeConsole(QStringLiteral("Database is empity \r\n"));
        emit log(tr("Данные отсутствуют"));
        return false;
    }
    const qint64 firstSecs = summary.value(1).toLongLong();
    const QDateTime first = QDateTime::fromSecsSinceEpoch(firstSecs);
    const QDateTime last = QDateTime::fromSecsSinceEpoch(summary.value(2).toLongLong());
    // Frees the summary's result before the long pass over the rows begins.
    summary.finish();

    m_windowStart = first;
    writeConsole(first.toString("dd.MM.yy") + " \r\n");
    emit log(tr("Запись данных от: ") + first.toString("dd.MM.yy"));
    openOutputFile(first, last);
    writeLine(m_header + "\r\n");

    const int lastParameter = m_parameterCount - 1;
    const qint64 percentBase = count - 1;
    qint64 groupSecs = firstSecs;
    qint64 processed = 0;
    int rowsSinceHeader = 0;
    int shownPercent = -1;
    // query.next() has already moved to the first row above, so the body runs before the next
    // advance.
    do {
        if (interrupted())
            return finishFile(false);
        // With 5 rows the base is 4 and the steps are 0, 25, 50, 75 and 100. A single row has base
        // 0 and reports 0, which also avoids a division by zero. The signal goes out only when the
        // whole number changes.
        const int p = percentBase > 0 ? int(float(processed) / float(percentBase) * 100.0f) : 0;
        if (p != shownPercent) {
            shownPercent = p;
            emit percent(p);
        }
        const qint64 secs = query.value(1).toLongLong();
        const int i = query.value(0).toInt();
        // The parameter number indexes the cells directly, so it must equal the position of its
        // name in readParameters' result. In a do-while loop, continue still evaluates
        // query.next(), so a skipped row cannot stall the loop.
        if (i < 0 || i >= m_parameterCount) {
            writeConsole(QStringLiteral("Unknown parameter \r\n"));
            continue;
        }
        // The first row of a new stamp closes the group before it, before its own value is stored.
        // This relies on rows of equal time being adjacent.
        if (secs != groupSecs) {
            groupSecs = secs;
            if (!closeGroup(QDateTime::fromSecsSinceEpoch(secs), intervalSeconds, rowsSinceHeader))
                return finishFile(false);
        }
        const double data = query.value(2).toDouble();
        ExportCell &cell = m_gathering[i];
        // The first value since the last written row stays; later ones in the same window are
        // ignored.
        if (!cell.hasValue) {
            cell.value = float(data);
            cell.hasValue = true;
            cell.seen = true;
        }
        // A 0 of the last parameter must replace an earlier value of the window, or the check at
        // the end of the group would miss it.
        if (i == lastParameter && data == 0) {
            cell.value = 0;
            cell.hasValue = true;
        }
        ++processed;
    } while (query.next());

    if (query.lastError().isValid()) {
        // The rows stopped before their end: a file that looks complete
        // would not be.
        writeConsole(QStringLiteral("Can not ask to data table\r\n"));
        emit log(statement + tr(" Ошибка SQL запроса"));
        return finishFile(false);
    }
    // No later stamp follows to close the final group, so closeGroup's check is repeated here. The
    // remaining window is then written however short it is.
    const ExportCell &flag = m_gathering[lastParameter];
    if (flag.hasValue && flag.value == 0)
        m_gathering = m_committed;
    else
        m_committed = m_gathering;
    return finishFile(writeRow(m_windowStart));
}

// The rows of the previous time stamp are complete: a stamp whose last
// parameter is 0 is dropped, otherwise it joins the window, and a window
// longer than the interval is written as one row.
bool FileCreator::closeGroup(const QDateTime &t, int intervalSeconds, int &rowsSinceHeader)
{
    const ExportCell &flag = m_gathering[m_parameterCount - 1];
    if (flag.hasValue && flag.value == 0) {
        // Values of stamps accepted earlier in this window survive, since they are already in
        // m_committed.
        m_gathering = m_committed;
        return true;
    }
    m_committed = m_gathering;
    // With an interval of 10 s and stamps at 0, 5, 10 and 15 s, the stamp at 15 closes the window:
    // one row stamped 0 covers the first three, and the next window starts at 15.
    if (m_windowStart.secsTo(t) <= intervalSeconds)
        return true;
    if (t.date() != m_windowStart.date()) {
        writeConsole(t.toString("dd.MM.yy") + " \r\n");
        emit log(tr("Запись данных от: ") + t.toString("dd.MM.yy"));
    }
    if (!writeRow(m_windowStart))
        return false;
    ++rowsSinceHeader;
    m_windowStart = t;
    if (m_human && rowsSinceHeader == rowsPerHeader) {
        writeLine(m_header + "\r\n");
        rowsSinceHeader = 0;
    }
    return true;
}

bool FileCreator::writeRow(const QDateTime &stamp)
{
    QString line = stamp.toString(timeStampFormat) + '\t';
    // These two columns match the extra Date and Time headings that readParameters adds for a
    // spreadsheet.
    if (m_spreadsheet)
        line += stamp.toString("dd.MM.yy") + '\t' + stamp.toString("hh:mm:ss") + '\t';
    for (int i = 0; i < m_parameterCount; ++i) {
        line += cellText(valueText(m_committed[i]));
        // Cleared in both sets, or the old value would block the first one of the next window. The
        // value and seen stay for valueText.
        m_committed[i].hasValue = false;
        m_gathering[i].hasValue = false;
    }
    line += QStringLiteral("\r\n");
    if (writeLine(line))
        return true;
    writeConsole(QStringLiteral("Can not write to file \r\n"));
    emit log(tr("[!!]Не удаётся записать в файл"));
    return false;
}

QString FileCreator::valueText(const ExportCell &cell) const
{
    // A spreadsheet repeats the last known value: after 3.5 and then a window without data it
    // shows 3.5 again, while the plain text shows "-". A parameter not yet seen is "-" in both.
    const bool shown = m_spreadsheet ? cell.seen : cell.hasValue && cell.seen;
    if (!shown)
        return QStringLiteral("-");
    QString text = QStringLiteral("%1").arg(double(cell.value), 0, 'g');
    // A separator of 0 leaves the decimal point as it is.
    if (m_separator != 0 && m_separator != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(m_separator));
    return text;
}

QString FileCreator::cellText(const QString &text) const
{
    if (m_spreadsheet)
        return text + '\t';
    // Pads but does not cut: "3.5" gets seven spaces, while a longer text keeps its full length.
    return text.leftJustified(columnWidth, QLatin1Char(' '));
}

// The file is Latin-1: characters outside it are written as "?".
bool FileCreator::writeLine(const QString &line)
{
    const QByteArray bytes = line.toLatin1();
    // A short write counts as failure, as does an empty line.
    return m_output.write(bytes) == bytes.size() && !bytes.isEmpty();
}

QString FileCreator::outputName(const QDateTime &first, const QDateTime &last,
                                const QTime &interval, bool spreadsheet, bool human)
{
    QString name = tr("История");
    if (first.isValid())
        name += tr(" c ") + first.toString("dd-MM-yyyy");
    if (last.isValid() && last < lastDayBound())
        name += tr(" по ") + last.toString("dd-MM-yyyy");
    // The closing bracket sits inside the time format, which copies characters it does not
    // interpret unchanged.
    if (interval.isValid() && interval != QTime(0, 0))
        name += tr(" (чтение через ") + interval.toString("hh.mm.ss)");
    if (spreadsheet && !human)
        name += tr(" для xls");
    return name + QStringLiteral(".txt");
}

bool FileCreator::openOutputFile(const QDateTime &first, const QDateTime &last)
{
    // A file still open from an earlier run is dropped before the name changes.
    if (m_output.isOpen())
        discardFile();
    m_output.setFileName(m_folder + '/' +
                         outputName(first, last, m_interval, m_spreadsheet, m_human));
    // A file that cannot be opened shows as a failed write of the first row.
    return m_output.open(QIODevice::WriteOnly);
}

// Only a complete file takes the final name; data that fails to reach the
// disk on the way (a full disk) fails the export like a failed row.
bool FileCreator::finishFile(bool ok)
{
    if (!ok) {
        discardFile();
        return false;
    }
    QString error;
    if (commitCheckedSave(m_output, &error))
        return true;
    writeConsole(QStringLiteral("Can not write to file \r\n"));
    emit log(tr("[!!]Не удаётся записать в файл"));
    return false;
}

void FileCreator::discardFile()
{
    if (!m_output.isOpen())
        return;
    // After cancelWriting, commit does not put the data under the final name, so a file already
    // there stays as it was.
    m_output.cancelWriting();
    m_output.commit(); // removes the unfinished file
}
