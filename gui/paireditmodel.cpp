/*
 * Holds the lines of the pairs table beside a descriptor copy, and lets views and the delegate
 * edit them. The lines are the working data: each change is made there first and then copied into
 * the descriptor, before views are told, because they may read either one through an index. Keys
 * are raw little-endian bytes, turned into text only for display. Asking for the result also
 * removes unfinished lines, so it changes the table.
 */
#include "gui/paireditmodel.h"

#include "engine/rawnumber.h"

namespace {

// A floating-point value rounds to the nearest integer; false for what is
// no number.
bool toInteger(const QVariant &value, qint64 *out)
{
    bool ok = false;
    if (value.type() == QVariant::Double || value.type() == QVariant::String) {
        // Strings take this way too, so a typed fraction is rounded rather than refused.
        const double d = value.toDouble(&ok);
        return ok && roundToRaw(d, out);
    }
    *out = value.toLongLong(&ok);
    // An unsigned value keeps its bit pattern: 2^64 - 1 becomes -1, and its eight key bytes are
    // all 0xFF.
    if (!ok && value.type() == QVariant::ULongLong)
        *out = qint64(value.toULongLong(&ok));
    return ok;
}

} // namespace

PairEditModel::PairEditModel(QObject *parent)
    : LineTableModel(QStringLiteral("Значение"), QStringLiteral("Строка"), parent)
{
}

QModelIndex PairEditModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // The pointer is to a member, so it stays valid when another descriptor is assigned, for as
    // long as the model lives. createIndex wants a non-const pointer, hence the cast; readers must
    // not write through it, or the lines and the copy would differ.
    return createIndex(row, column, const_cast<ParamDescriptor *>(&editedDescriptor));
}

int PairEditModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : pairRows.size();
}

QVariant PairEditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= pairRows.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const ParamDescriptor::Pair &pair = pairRows[index.row()];
    if (index.column() == 0)
        return editedDescriptor.valueToText(pair.first);
    if (index.column() == 1)
        return pair.second;
    return QVariant();
}

Qt::ItemFlags PairEditModel::flags(const QModelIndex &index) const
{
    // The table's background takes nothing: no flags, as views expect.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool PairEditModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= pairRows.size())
        return false;
    ParamDescriptor::Pair &pair = pairRows[index.row()];
    if (index.column() == 0) {
        // The value arrives in raw units, with the scale already applied by the delegate. As an
        // example, 258 in a two-byte parameter is stored as 02 01.
        qint64 v = 0;
        if (!toInteger(value, &v))
            return false;
        // The low bytes of the two's complement; bytes beyond the eighth stay 0.
        pair.first = littleEndianBytes(quint64(v), editedDescriptor.byteLength());
    } else if (index.column() == 1) {
        // An invalid value is refused, since toString would turn it into an empty text and the
        // line would later be dropped.
        if (!value.isValid())
            return false;
        pair.second = value.toString();
    } else {
        return false;
    }
    syncPairs();
    emit dataChanged(index, index);
    return true;
}

void PairEditModel::setDescriptor(const ParamDescriptor &descriptor)
{
    // Both members change inside the reset, so no view can read new lines with the old format or
    // length.
    beginResetModel();
    editedDescriptor = descriptor;
    pairRows = descriptor.pairList;
    endResetModel();
}

void PairEditModel::addPair(int row)
{
    // A row out of range means append, unlike in removePair, which ignores it.
    if (row < 0 || row > pairRows.size())
        row = pairRows.size();
    // A line shows the value 0 from the start; its key must hold that value,
    // or a line whose text alone was typed would be dropped.
    beginInsertRows(QModelIndex(), row, row);
    pairRows.insert(row, {QByteArray(editedDescriptor.byteLength(), '\0'), QString()});
    syncPairs();
    endInsertRows();
}

void PairEditModel::removePair(int row)
{
    if (row < 0 || row >= pairRows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    pairRows.removeAt(row);
    syncPairs();
    endRemoveRows();
}

ParamDescriptor PairEditModel::descriptor()
{
    // Walking from the last line up keeps the rows still to be checked in place when one is
    // removed. A parameter of byte length 0 has only empty keys, so all its lines go.
    for (int row = pairRows.size() - 1; row >= 0; --row)
        if (pairRows[row].first.isEmpty() || pairRows[row].second.isEmpty())
            removePair(row);
    return editedDescriptor;
}

void PairEditModel::syncPairs()
{
    editedDescriptor.pairList = pairRows;
}
