/*
 * Gives the two-column shape and the titles, and brackets row announcements for views. It stores
 * no lines: a subclass supplies rowCount() and data().
 */
#include "gui/linetablemodel.h"

LineTableModel::LineTableModel(const QString &firstTitle, const QString &secondTitle,
                               QObject *parent)
    : QAbstractTableModel(parent), m_titles{firstTitle, secondTitle}
{
}

int LineTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant LineTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    if (section == 0 || section == 1)
        return m_titles[section];
    return QVariant();
}

bool LineTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // A row equal to rowCount() is accepted and means appending. Removal needs the whole span
    // inside the table: with 3 rows, row 2 and count 2 are refused.
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    endInsertRows();
    return true;
}

bool LineTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    endRemoveRows();
    return true;
}
