/*
 * Edits a map of register keys to update periods as a two-column table. registerKeys gives the row
 * order and registerPeriods the values, so each change of the key set must reach both. Keys stay
 * in the map's sorted order, whether they arrive together through setRegisterMap() or singly
 * through addKey(), and registerMap() hands back the edited result.
 */
#include "gui/regeditmodel.h"

#include <algorithm>

RegEditModel::RegEditModel(QObject *parent)
    : LineTableModel(QStringLiteral("Регистр"), QStringLiteral("Обновление"), parent)
{
}

int RegEditModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : registerKeys.size();
}

QVariant RegEditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= registerKeys.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QString &key = registerKeys[index.row()];
    if (index.column() == 0)
        return key;
    if (index.column() != 1)
        return QVariant();
    const QVariant period = registerPeriods.value(key);
    // The editor gets the bare period; the unit is added for display only.
    if (role == Qt::EditRole)
        return period;
    return period.toString() + QStringLiteral(" мсек");
}

Qt::ItemFlags RegEditModel::flags(const QModelIndex &index) const
{
    // The table's background takes nothing: no flags, as views expect.
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    return QAbstractTableModel::flags(index);
}

bool RegEditModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= registerKeys.size() ||
        index.column() != 1)
        return false;
    registerPeriods[registerKeys[index.row()]] = value.toInt();
    emit dataChanged(index, index);
    return true;
}

void RegEditModel::setRegisterMap(const QMap<QString, QVariant> &map)
{
    beginResetModel();
    registerPeriods = map;
    // QMap returns its keys in ascending order, which the binary search in addKey() depends on.
    registerKeys = map.keys();
    endResetModel();
}

QMap<QString, QVariant> RegEditModel::registerMap() const
{
    return registerPeriods;
}

void RegEditModel::addKey(const QString &key)
{
    int row = registerKeys.indexOf(key);
    if (row < 0) {
        // The first position whose key is not less than the new one: adding "B" to "A" and "C"
        // gives row 1. It is found before the insertion because the views need the row number
        // first.
        row = int(std::lower_bound(registerKeys.begin(), registerKeys.end(), key) -
                  registerKeys.begin());
        beginInsertRows(QModelIndex(), row, row);
        registerKeys.insert(row, key);
        registerPeriods[key] = int(NewRegisterPeriodMs);
        endInsertRows();
        return;
    }
    // A key already present keeps its row, but its period goes back to the one for new registers.
    registerPeriods[key] = int(NewRegisterPeriodMs);
    emit dataChanged(index(row, 1), index(row, 1));
}

void RegEditModel::removeKeyAt(int row)
{
    if (row < 0 || row >= registerKeys.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // takeAt() removes the key from the row list and returns it, so the same key leaves the map
    // too.
    registerPeriods.remove(registerKeys.takeAt(row));
    endRemoveRows();
}
