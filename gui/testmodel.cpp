/*
 * Joins two lists by row number, a device's values and the descriptors that explain them, into one
 * live table. A polled cell enters through ParamUpadate, m_rows finds its row and notes its time,
 * and dataChanged makes the views ask data() again. An edit takes the opposite path: setData
 * stores it in the ParamValue and then emits ParamChanged. Both lists are set separately, so a row
 * may have a descriptor and no value, and the code checks for that wherever it uses a value.
 */
#include "gui/testmodel.h"

#include "engine/paramvalue.h"

#include <QBrush>

namespace {

// ParamModel's column shown at a test table column; -1 for the live and
// empty columns.
int baseColumn(int column)
{
    if (column == 0)
        return ParamModel::NameColumn;
    // The two live columns push ParamModel's columns to the right by two: the minimum at 3 maps to
    // 1 and the registers at 12 map to 10. Columns 1, 2 and 13 fall through to -1.
    if (column >= TestModel::MinLimitColumn && column < TestModel::EmptyColumn)
        return column - 2;
    return -1;
}

} // namespace

TestModel::TestModel(QObject *parent, Protocol *protocol) : ParamModel(parent, protocol)
{
    descriptors = &ownDescriptors;
    // No poll arrives when a value merely grows old, so the change from fresh to stale needs this
    // trigger of its own.
    connect(&m_rows, &FreshRows::checkDue, this, &TestModel::check_updating_time);
}

void TestModel::setParameters(const QList<ParamValue *> &values)
{
    // Indexes carry ParamValue pointers, so those made before the swap would still point into the
    // old list. The reset makes views drop them.
    beginResetModel();
    m_rows.setValues(values);
    endResetModel();
}

void TestModel::setDescriptors(const ParamDescriptorList &list)
{
    beginResetModel();
    ownDescriptors.clear();
    for (const ParamDescriptor &d : list) {
        ownDescriptors.append(d);
        results.append(qMakePair(int(d.paramId), QStringLiteral("not checked")));
    }
    descriptors = &ownDescriptors;
    endResetModel();
}

int TestModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QModelIndex TestModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column, m_rows.value(row));
}

QVariant TestModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return rowHeader(section, role);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    if (section == ValueColumn)
        return QStringLiteral("Значение");
    if (section == TimeColumn)
        return QStringLiteral("Время обнов.");
    return columnHeader(baseColumn(section), role);
}

QVariant TestModel::liveData(int row, int column, int role) const
{
    const ParamValue *v = m_rows.value(row);
    // Answered before the null check, since the text comes from the descriptor: a row without a
    // value can still explain its parameter. data() has already made sure that the descriptor
    // exists.
    if (role == Qt::WhatsThisRole)
        return descriptorAt(row)->describe();
    if (!v)
        return QVariant();
    // Holds for both live columns, so a row that was never read shows no time either.
    if (role == Qt::DisplayRole && !m_rows.isKnown(row))
        return QString();
    if (role == Qt::DisplayRole)
        return column == ValueColumn ? v->displayText() : m_rows.timeText(row);
    if (role == Qt::BackgroundRole)
        return m_rows.background(row);
    return QVariant();
}

QVariant TestModel::data(const QModelIndex &index, int role) const
{
    const ParamDescriptor *d = index.isValid() ? descriptorAt(index.row()) : nullptr;
    const int column = index.column();
    // d is null for an invalid index as well as for a row without a descriptor, so one test covers
    // both.
    if (!d || column >= ColumnCount)
        return QVariant();
    if (column == ValueColumn || column == TimeColumn)
        return liveData(index.row(), column, role);
    if (column == EmptyColumn)
        return role == Qt::TextAlignmentRole ? QVariant(int(Qt::AlignRight)) : QVariant();
    const ParamValue *v = m_rows.value(index.row());
    const bool limit = column == MinLimitColumn || column == MaxLimitColumn;
    // Each limit is judged alone: with limits 0 and 100, a value of 120 gives a green minimum and
    // a red maximum. A row without a known value falls through to the plain descriptor cell.
    if (role == Qt::BackgroundRole && v && limit && m_rows.isKnown(index.row())) {
        const bool passed = column == MinLimitColumn ? v->belowMin() : v->aboveMax();
        return QBrush(passed ? Qt::red : Qt::green);
    }
    return descriptorData(*d, baseColumn(column), role);
}

Qt::ItemFlags TestModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only names select, so a selection in the test view picks rows.
    if (index.column() == NameColumn)
        return QAbstractTableModel::flags(index);
    const ParamValue *v = m_rows.value(index.row());
    if (index.column() == ValueColumn && v && v->isWritable())
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled;
}

bool TestModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (!index.isValid() || role != Qt::EditRole || row >= rowCount() || index.column() >= ColumnCount)
        return false;
    if (index.column() == ValueColumn) {
        ParamValue *v = m_rows.value(row);
        // setFromText both checks and stores the text, so a refused edit leaves before the row is
        // marked as edited or anything is signalled.
        if (!v || !v->setFromText(value))
            return false;
        // The mark comes before dataChanged, because views may call data() during the signal and
        // would still find the row unknown, showing an empty cell.
        m_rows.setEdited(row);
        emit dataChanged(index, index);
        const ParamDescriptor *d = v->descriptor ? v->descriptor : descriptorAt(row);
        emit ParamChanged(d->paramId, v->value);
        return true;
    }
    if (index.column() == ResultColumn && row < results.size())
        results[row].second = value.toString();
    emit dataChanged(index, index);
    return true;
}

void TestModel::ParamUpadate(const TransferUnit &unit, const QTime &time)
{
    // The row comes from the list of values, which can be longer than the table, so it is checked
    // before indexes are made from it.
    const int row = m_rows.apply(unit, time);
    // The limit colours follow the value too.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, ValueColumn), index(row, MaxLimitColumn));
}

void TestModel::writeRefused(int paramId, const QString &)
{
    // Repaints the same columns as a poll does, as the limit colours must go back together with
    // the value.
    const int row = m_rows.revert(paramId);
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, ValueColumn), index(row, MaxLimitColumn));
}

void TestModel::send_global_update()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, ValueColumn), index(rowCount() - 1, TimeColumn));
}

void TestModel::check_updating_time()
{
    // A run is a first and a last row, both included, cut to the table: with 6 rows, a run 3..9
    // repaints 3..5 and a run 7..9 is skipped. Only value and time are repainted, as the limit
    // colours do not depend on age.
    for (const FreshRows::Run &run : m_rows.runsToRepaint()) {
        const int last = qMin(run.second, rowCount() - 1);
        if (run.first <= last)
            emit dataChanged(index(run.first, ValueColumn), index(last, TimeColumn));
    }
}
