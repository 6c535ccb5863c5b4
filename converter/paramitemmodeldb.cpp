#include "converter/paramitemmodeldb.h"

#include "converter/historydatabase.h"
#include "converter/historysamplescan.h"
#include "converter/historytime.h"

#include <QAtomicInt>
#include <QColor>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <cmath>

// What one query() builds before it becomes the model's in one reset.
struct ParamItemModelDB::Reading
{
    QSqlDatabase database;
    HistoryPivot pivot;
    QMap<qint64, QString> names;
    QVector<qint64> ids;
    std::map<qint64, int> slotOfId;
    std::vector<int> slotOfSmallId;
    int listedSlots = 0;
    QString error;
    qint64 farTimes = 0;
};

namespace {

QString connectionName()
{
    static QAtomicInt serial;
    return QStringLiteral("ParamItemModelDB-%1").arg(serial.fetchAndAddRelaxed(1));
}

// Ids below this are found through a table while reading.
const int smallIds = 65536;

// How often a long read looks whether it was asked to stop.
const int interruptionCheckRows = 65536;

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
    int size = -1;
    {
        reading.database = HistoryDatabase::openReadOnly(fileName, name);
        opened = reading.database.isOpen();
        if (!opened) {
            reading.error = reading.database.lastError().text();
        } else {
            if (readParameters(reading)) {
                emit parametersRead(reading.ids.size());
                size = readData(reading);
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

    sortExtraSlots(reading);
    reading.pivot.finish();
    beginResetModel();
    pivot = std::move(reading.pivot);
    paramNames = std::move(reading.names);
    paramIds = std::move(reading.ids);
    slotOfId = std::move(reading.slotOfId);
    error = problems.join(QLatin1Char('\n'));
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
        reading.error = parameters.lastError().text();
        return false;
    }
    while (parameters.next()) {
        const qint64 id = parameters.value(0).toLongLong();
        // A second row with one id cannot come from the converter; the
        // first one names the column.
        if (reading.slotOfId.count(id))
            continue;
        reading.names.insert(id, parameters.value(1).toString());
        reading.slotOfId[id] = reading.pivot.addColumn();
        reading.ids.append(id);
    }
    reading.listedSlots = reading.ids.size();
    return true;
}

int ParamItemModelDB::readData(Reading &reading)
{
    HistorySampleScan data;
    const char *samples = HistoryDatabase::statementText(HistoryDatabase::SelectSamples);
    if (!data.exec(reading.database, QString::fromLatin1(samples))) {
        reading.error = data.errorString();
        return -1;
    }
    // SQLite cannot tell the number of rows ahead, so there is no queryStart
    // and no queryNext.
    const int size = -1;
    QThread *thread = QThread::currentThread();
    // False when the table is full.
    auto take = [this, &reading, &data] {
        if (!historyTimeInRange(data.time())) {
            ++reading.farTimes;
            return true;
        }
        return reading.pivot.add(data.time(), slotFor(reading, data.parameterId()), data.value());
    };
    if (data.next()) {
        qDebug() << "Cant define query size";
        take();
    }
    qDebug() << "afternext";
    for (int counter = 0; data.next(); ++counter) {
        if (counter % 1000000 == 0)
            qDebug() << "from db " << counter;
        if (counter % interruptionCheckRows == 0 && thread->isInterruptionRequested()) {
            reading.error = tr("reading was stopped");
            return size;
        }
        if (!take()) {
            reading.error = tr("more time stamps than the table can hold");
            return size;
        }
    }
    if (!data.errorString().isEmpty())
        reading.error = data.errorString();
    return size;
}

int ParamItemModelDB::slotFor(Reading &reading, qint64 id)
{
    // Ids are small numbers in practice: a table spares the search for most.
    if (id >= 0 && size_t(id) < reading.slotOfSmallId.size() && reading.slotOfSmallId[size_t(id)] >= 0)
        return reading.slotOfSmallId[size_t(id)];
    const auto found = reading.slotOfId.find(id);
    int slot;
    if (found != reading.slotOfId.end()) {
        slot = found->second;
    } else {
        slot = reading.pivot.addColumn();
        reading.slotOfId.emplace(id, slot);
        reading.ids.append(id);
    }
    if (id >= 0 && id < smallIds) {
        if (reading.slotOfSmallId.size() <= size_t(id))
            reading.slotOfSmallId.resize(size_t(id) + 1, -1);
        reading.slotOfSmallId[size_t(id)] = slot;
    }
    return slot;
}

// Columns of unlisted ids follow the listed ones in ascending id order,
// whatever order their samples came in.
void ParamItemModelDB::sortExtraSlots(Reading &reading)
{
    if (reading.ids.size() == reading.listedSlots)
        return;
    std::vector<int> order(size_t(reading.ids.size()));
    for (int slot = 0; slot < reading.ids.size(); ++slot)
        order[size_t(slot)] = slot;
    std::sort(order.begin() + reading.listedSlots, order.end(),
              [&reading](int a, int b) { return reading.ids[a] < reading.ids[b]; });
    reading.pivot.reorderColumns(order);
    QVector<qint64> ids;
    for (int slot : order)
        ids.append(reading.ids[slot]);
    reading.ids = ids;
    for (int slot = 0; slot < ids.size(); ++slot)
        reading.slotOfId[ids[slot]] = slot;
}

// The first parameter that ever exceeds 100 takes column 1, so the plot's
// left axis fits the largest of the usual values. A value that is not finite
// is drawn as 0 and fits any axis.
int ParamItemModelDB::chooseLeadSlot(const HistoryPivot &pivot)
{
    const std::vector<HistoryColumn> &columns = pivot.columns();
    for (size_t slot = 0; slot < columns.size(); ++slot) {
        bool above = false;
        columns[slot].forEachDistinctValue([&above](double v) {
            above = above || (v > 100.0 && std::isfinite(v));
        });
        if (above)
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
