/*
 * Turns polled units into rows kept in a ring: apply() finds the unit's parameter, stores the
 * reading in values, then either overwrites the newest row or has addRow() append one or reuse the
 * oldest slot. times and the history vectors share one slot number, so they grow and wrap
 * together. View rows count from the newest, and slot() maps a stamp's position to its storage.
 * Both update slots pass through apply(); a batch only leaves out the marking of changed cells.
 */
#include "gui/paramitemmodelh.h"

#include "converter/historytime.h"
#include "gui/freshrows.h"
#include "gui/liveclock.h"

#include <QBrush>
#include <QTimer>

ParamItemModelH::ParamItemModelH(const QList<ParamValue *> &given, QObject *parent)
    : QAbstractItemModel(parent)
{
    // The values are copied, and each history starts with one entry to pair with the midnight
    // stamp appended below, so row 0 exists from the start and slot() has a non-zero size to
    // divide by.
    for (const ParamValue *v : given) {
        values.append(*v);
        history.append(QVector<ParamValue>{*v});
    }
    parameterCount = values.size();
    // 40 parameters give 100000 / 40 = 2500 rows; 5 give 20000, cut to 10000. The floor of 2
    // leaves addRow() a row to compare with, and qMax avoids dividing by zero for an empty list.
    m_rowLimit = qBound(2, maxCells / qMax(1, parameterCount), int(maxRows));
    times.append(QDateTime(LiveClock::now().date(), QTime(0, 0)));
    // The first look of the live tables, on a timer of the model's own, so
    // that a model freed before it fires leaves nothing pending behind.
    auto *firstLook = new QTimer(this);
    firstLook->setSingleShot(true);
    connect(firstLook, &QTimer::timeout, this, &ParamItemModelH::check_updating_time);
    firstLook->start(FreshRows::checkDelayMs);
}

QModelIndex ParamItemModelH::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ParamItemModelH::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int ParamItemModelH::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : lastIndex + 1;
}

int ParamItemModelH::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : parameterCount + 1;
}

QVariant ParamItemModelH::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Vertical) {
        if (section > lastIndex)
            return QVariant();
        return times[slot(lastIndex - section)].toString("dd.MM.yy hh:mm::ss");
    }
    if (section == 0)
        return QStringLiteral("Время");
    if (section > parameterCount || !values[section - 1].descriptor)
        return QVariant();
    return QString(values[section - 1].descriptor->name).replace(QLatin1Char(' '), QLatin1Char('\n'));
}

QVariant ParamItemModelH::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() > lastIndex || index.column() > parameterCount)
        return QVariant();
    // Row 0 is the newest stamp. With three slots and the oldest in slot 1, row 0 is stamp 2 and
    // lies in slot (1 + 2) % 3 = 0.
    const int k = slot(lastIndex - index.row());
    const int p = index.column() - 1;
    if (role == Qt::DisplayRole && p < 0)
        return QString::number(historyBaseTime().secsTo(times[k]));
    if (role == Qt::DisplayRole)
        return history[p][k].changedTime < 0 ? QString() : history[p][k].text();
    // Marks are keyed by stamp number, not by row, because a row moves down with every newer
    // stamp.
    if (role == Qt::BackgroundRole && p >= 0 &&
        changedCells.contains(qMakePair(m_dropped + lastIndex - index.row(), p)))
        return QBrush(Qt::cyan);
    return QVariant();
}

Qt::ItemFlags ParamItemModelH::flags(const QModelIndex &index) const
{
    return QAbstractItemModel::flags(index);
}

int ParamItemModelH::parameterOf(int paramId) const
{
    for (int p = 0; p < parameterCount; ++p)
        if (values[p].descriptor && values[p].descriptor->paramId == paramId)
            return p;
    return -1;
}

// Expects values to hold the new reading already: the current value of every parameter is copied,
// so unchanged ones repeat in the new row.
void ParamItemModelH::addRow(const QDateTime &stamp, bool markChanges)
{
    if (times.size() < m_rowLimit) {
        times.append(stamp);
        for (int p = 0; p < parameterCount; ++p)
            history[p].append(values[p]);
        ++lastIndex;
        // Full from now on: the room kept for growing is not needed.
        if (times.size() == m_rowLimit) {
            times.squeeze();
            for (QVector<ParamValue> &h : history)
                h.squeeze();
        }
    } else {
        // The oldest row gives its slot to the newest.
        for (int p = 0; p < parameterCount; ++p)
            changedCells.remove(qMakePair(m_dropped, p));
        // The marks are removed first, while m_dropped is still the number of the leaving row.
        // lastIndex stays as it is, so m_dropped + lastIndex becomes the number of the new row.
        ++m_dropped;
        const int s = m_oldestSlot;
        m_oldestSlot = (m_oldestSlot + 1) % times.size();
        times[s] = stamp;
        for (int p = 0; p < parameterCount; ++p)
            history[p][s] = values[p];
    }
    if (!markChanges)
        return;
    // A second row exists by now, since the model starts with one and the limit is at least 2.
    const int now = slot(lastIndex), before = slot(lastIndex - 1);
    for (int p = 0; p < parameterCount; ++p) {
        const QVector<ParamValue> &h = history[p];
        // Equal bytes read alike; only differing bytes need their texts.
        if (h[now].value != h[before].value && h[now].text() != h[before].text())
            changedCells.insert(qMakePair(m_dropped + lastIndex, p));
    }
}

// Returns false only for an unknown parameter, which ends a batch; a unit that setFromTransferUnit
// turns down still gives true, with no row made and no signal sent.
bool ParamItemModelH::apply(const TransferUnit &unit, const QTime &time, bool markChanges)
{
    const int p = parameterOf(unit.paramId);
    if (p < 0)
        return false;
    if (!values[p].setFromTransferUnit(unit, time.msecsSinceStartOfDay()))
        return true;
    const QDateTime stamp = LiveClock::stampOf(time, LiveClock::now());
    // For a stamp that is not later, only this parameter's newest cell is overwritten; the row
    // keeps its own stamp and marks.
    const bool newRow = stamp > times[slot(lastIndex)];
    // The reset has to begin before addRow() changes the row count the views know.
    if (emitChanges)
        beginResetModel();
    if (newRow)
        addRow(stamp, markChanges);
    else
        history[p][slot(lastIndex)] = values[p];
    if (emitChanges) {
        endResetModel();
        emit dataChanged(index(0, 0), index(lastIndex, parameterCount));
    }
    return true;
}

void ParamItemModelH::ParamUpadate(const TransferUnit &unit, const QTime &time)
{
    apply(unit, time, true);
}

void ParamItemModelH::PackParamUpdate(TransferUnit units[], QVector<QTime> unitTimes)
{
    if (!units)
        return;
    for (int i = 0; i < unitTimes.size(); ++i)
        if (!apply(units[i], unitTimes[i], false))
            return;
}

void ParamItemModelH::setEmitChanges(bool on)
{
    emitChanges = on;
}

void ParamItemModelH::send_global_update()
{
    emit dataChanged(index(0, 0), index(lastIndex, parameterCount));
}

void ParamItemModelH::check_updating_time()
{
    // Freshness shows nowhere in this table; the newest row's cells of the
    // fresh parameters are the ones that just changed.
    const int now = LiveClock::now().time().msecsSinceStartOfDay();
    for (int p = 0; p < parameterCount; ++p) {
        if (!LiveClock::isFresh(values[p], now))
            continue;
        // Neighbouring fresh parameters share one signal: with 2, 3 and 4 fresh, columns 3 to 5
        // are repainted and the search goes on after 4.
        int q = p;
        while (q + 1 < parameterCount && LiveClock::isFresh(values[q + 1], now))
            ++q;
        emit dataChanged(index(0, p + 1), index(0, q + 1));
        p = q;
    }
}
