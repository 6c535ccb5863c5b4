#include "converter/paramitemmodeldb.h"

#include "converter/historydatabase.h"
#include "converter/historysampleread.h"
#include "converter/historytime.h"
#include "platform/textinput.h"

#include <QAtomicInt>
#include <QColor>
#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unistd.h>

// What one query() builds before it becomes the model's in one reset.
struct ParamItemModelDB::Reading
{
    QSqlDatabase database;
    HistoryPivot pivot;
    QMap<qint64, QString> names;
    QVector<qint64> ids;
    QString error;
    qint64 farTimes = 0;
    bool read = false;
};

namespace {

QString connectionName()
{
    static QAtomicInt serial;
    return QStringLiteral("ParamItemModelDB-%1").arg(serial.fetchAndAddRelaxed(1));
}

// SQLite opens a folder or waits for the writer of a FIFO: only a plain
// file is given to it. Empty when the file may be read.
QString plainFileRefusal(const QString &fileName)
{
    std::string why;
    const int fd = openBoundedInput(QFile::encodeName(fileName).constData(),
                                    std::numeric_limits<long long>::max(), &why);
    if (fd >= 0)
        ::close(fd);
    return QString::fromLocal8Bit(why.c_str());
}

// SQLite's own words ("file is not a database"), without the driver's.
QString sqlError(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

} // namespace

ParamItemModelDB::ParamItemModelDB(QObject *parent)
    : QAbstractTableModel(parent), baseSeconds(historyBaseSeconds())
{
}

int ParamItemModelDB::query(const QString &fileName)
{
    qDebug() << "STart db ask" << QTime::currentTime();
    const QString name = connectionName();
    Reading reading;
    bool opened = false;
    // SQLite cannot tell the number of rows ahead: no queryStart and no
    // queryNext, and the end reports -1.
    const int size = -1;
    {
        reading.error = plainFileRefusal(fileName);
        if (reading.error.isEmpty()) {
            reading.database = HistoryDatabase::openReadOnly(fileName, name);
            opened = reading.database.isOpen();
            if (!opened)
                reading.error = sqlError(reading.database.lastError());
        }
        if (opened) {
            {
                // A large table's second half is read from now on,
                // meanwhile the parameters.
                HistorySampleRead samples;
                samples.begin(reading.database, fileName);
                if (readParameters(reading)) {
                    emit parametersRead(reading.ids.size());
                    reading.read = readData(reading, samples);
                }
            }
            reading.database.close();
        }
        reading.database = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(name);
    QStringList problems;
    if (!reading.error.isEmpty())
        problems << tr("Cannot read the history database %1: %2").arg(fileName, reading.error);
    if (reading.farTimes > 0)
        problems << tr("%1: samples left out, their times beyond the years that can be shown: %2")
                        .arg(fileName)
                        .arg(reading.farTimes);

    reading.pivot.finish();
    beginResetModel();
    pivot = std::move(reading.pivot);
    paramNames = std::move(reading.names);
    paramIds = std::move(reading.ids);
    slotOfId.clear();
    for (int slot = 0; slot < paramIds.size(); ++slot)
        slotOfId.emplace(paramIds[slot], slot);
    error = problems.join(QLatin1Char('\n'));
    read = reading.read;
    leadSlot = chooseLeadSlot(pivot);
    endResetModel();
    if (opened)
        emit queryEnd(size);
    qDebug() << "end db ask" << QTime::currentTime();
    return 0;
}

bool ParamItemModelDB::readParameters(Reading &reading)
{
    QSqlQuery parameters(reading.database);
    if (!HistoryDatabase::selectParameters(parameters)) {
        reading.error = sqlError(parameters.lastError());
        return false;
    }
    while (parameters.next()) {
        const qint64 id = parameters.value(0).toLongLong();
        // A second row with one id cannot come from the converter; the
        // first one names the column.
        if (reading.names.contains(id))
            continue;
        reading.names.insert(id, parameters.value(1).toString());
        reading.ids.append(id);
    }
    return true;
}

bool ParamItemModelDB::readData(Reading &reading, HistorySampleRead &samples)
{
    const bool scanned = samples.read(reading.ids);
    reading.pivot = std::move(samples.pivot());
    reading.ids = samples.ids();
    reading.farTimes = samples.farTimes();
    reading.error = samples.errorString();
    return scanned;
}

// The first parameter that ever exceeds 100 takes column 1, so the plot's
// left axis fits the largest of the usual values. A value that is not finite
// is drawn as 0 and fits any axis.
int ParamItemModelDB::chooseLeadSlot(const HistoryPivot &pivot)
{
    const std::vector<HistoryColumn> &columns = pivot.columns();
    for (size_t slot = 0; slot < columns.size(); ++slot) {
        double low = 0;
        double high = 0;
        if (columns[slot].finiteRange(&low, &high) && high > 100.0)
            return int(slot);
    }
    return 0;
}

int ParamItemModelDB::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return std::max<int>(1, int(pivot.times().size()));
}

int ParamItemModelDB::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return paramIds.size() + 1;
}

int ParamItemModelDB::slotOfColumn(int column) const
{
    if (column == 1)
        return leadSlot;
    if (column == leadSlot + 1)
        return 0;
    return column - 1;
}

qint64 ParamItemModelDB::storedTime(int row) const
{
    const HistoryTimes &times = pivot.times();
    return times.isEmpty() ? baseSeconds : times.at(size_t(row));
}

double ParamItemModelDB::timeValue(int row) const
{
    return double(storedTime(row) - baseSeconds);
}

const HistoryColumn &ParamItemModelDB::columnSamples(int column) const
{
    return pivot.columns()[size_t(slotOfColumn(column))];
}

double ParamItemModelDB::cellValue(int row, int column) const
{
    const HistoryColumn &samples = columnSamples(column);
    const std::ptrdiff_t i = samples.sampleAtOrBefore(row);
    return i < 0 ? 0.0 : samples.value(size_t(i));
}

QVariant ParamItemModelDB::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        // Whole seconds as they are: a number in a view keeps six digits.
        if (column == 0)
            return QString::number(storedTime(row) - baseSeconds);
        return QStringLiteral("%1").arg(cellValue(row, column));
    }
    // Row 0 takes the first samples without marking them.
    if (role == Qt::BackgroundRole && column > 0 && row > 0) {
        const HistoryColumn &samples = columnSamples(column);
        const std::ptrdiff_t i = samples.sampleAtOrBefore(row);
        if (i >= 0 && samples.row(size_t(i)) == row)
            return QColor(0, 50, 0, 255);
    }
    return QVariant();
}

QVariant ParamItemModelDB::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Vertical) {
        if (section >= rowCount())
            return QVariant();
        return QString::number(section + 1) + tr(". ") +
               QDateTime::fromSecsSinceEpoch(storedTime(section))
                   .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    if (section == 0)
        return QStringLiteral("Time");
    if (section >= columnCount())
        return QVariant();
    const qint64 id = paramIds[slotOfColumn(section)];
    if (paramNames.contains(id))
        return paramNames.value(id);
    return QString::number(id);
}

QString ParamItemModelDB::pivotStatement(const QMap<int, QString> &names)
{
    return HistoryDatabase::pivotStatement(names);
}
