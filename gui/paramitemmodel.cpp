/*
 * Shows a fixed set of parameter values as a flat table, one row per value, with the value and its
 * time side by side. The row store decides which value a transfer belongs to, whether it is known
 * yet and how its background looks; the model turns its answers into cells and signals. Data
 * arriving from outside only repaints, while a user's edit is also announced with ParamChanged for
 * others to pass on.
 */
#include "gui/paramitemmodel.h"

#include "engine/paramvalue.h"

ParamItemModel::ParamItemModel(const QList<ParamValue *> &values, QObject *parent)
    : QAbstractItemModel(parent)
{
    // Connected before the values go in, so no checkDue from the store can be missed.
    connect(&m_rows, &FreshRows::checkDue, this, &ParamItemModel::check_updating_time);
    m_rows.setValues(values);
}

QModelIndex ParamItemModel::index(int row, int column, const QModelIndex &parent) const
{
    // The bounds are checked here because each index carries its row's ParamValue, and a row
    // outside the list has none.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column > 1)
        return QModelIndex();
    return createIndex(row, column, m_rows.value(row));
}

QModelIndex ParamItemModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int ParamItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.values().size();
}

int ParamItemModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ParamItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section == 0)
            return QStringLiteral("Значения");
        if (section == 1)
            return QStringLiteral("Время");
        return QVariant();
    }
    const ParamValue *v = m_rows.value(section);
    return v && v->descriptor ? QVariant(v->descriptor->name) : QVariant();
}

QVariant ParamItemModel::data(const QModelIndex &index, int role) const
{
    const ParamValue *v = index.isValid() ? m_rows.value(index.row()) : nullptr;
    if (!v || index.column() > 1)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // A row not yet known shows empty cells instead of a value nobody has received, but keeps
        // its background and its description.
        if (!m_rows.isKnown(index.row()))
            return QString();
        if (index.column() == 0)
            return v->text() + QLatin1Char(' ') + v->unitText();
        return m_rows.timeText(index.row());
    case Qt::BackgroundRole:
        return m_rows.background(index.row());
    case Qt::WhatsThisRole:
        return v->descriptor ? QVariant(v->descriptor->describe()) : QVariant();
    }
    return QVariant();
}

Qt::ItemFlags ParamItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const ParamValue *v = m_rows.value(index.row());
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (v && v->isWritable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool ParamItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ParamValue *v = index.isValid() && role == Qt::EditRole ? m_rows.value(index.row()) : nullptr;
    // setFromText both checks and stores the input; when it refuses, the edit ends here and
    // nothing is announced.
    if (!v || !v->descriptor || !v->setFromText(value))
        return false;
    // The row is marked before dataChanged, so the repaint already sees its new state.
    // ParamChanged comes last and carries the bytes just stored.
    m_rows.setEdited(index.row());
    emit dataChanged(index, index);
    emit ParamChanged(v->descriptor->paramId, v->value);
    return true;
}

void ParamItemModel::ParamUpadate(const TransferUnit &unit, const QTime &time)
{
    // A negative row means that no value here took the unit. Otherwise both cells are repainted,
    // as the time changes even when the value does not. ParamChanged is not sent, so received data
    // is not taken for an edit.
    const int row = m_rows.apply(unit, time);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, 1));
}

void ParamItemModel::send_global_update()
{
    // Without rows the last index would ask for row -1. Announcing a change rather than a reset
    // keeps the views' selection and open editors.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

void ParamItemModel::check_updating_time()
{
    // Both ends of a run are rows within it: a run of 2 and 4 repaints rows 2, 3 and 4 with one
    // signal.
    for (const FreshRows::Run &run : m_rows.runsToRepaint())
        emit dataChanged(index(run.first, 0), index(run.second, 1));
}
