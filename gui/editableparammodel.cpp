/*
 * Presents parameter descriptors as a twelve-column table and writes edits straight back into
 * them. Reading maps each column to its ParamModel counterpart through baseColumn() and leaves the
 * work to the base class, except for the unit, the name background and the help text. Writing goes
 * through a table of setters indexed by column, after which setData() announces the whole row.
 * Registers are the exception: they are passed to the protocol under the parameter's identifier
 * instead of being stored in the descriptor.
 */
#include "gui/editableparammodel.h"

#include "engine/paramdescriptorlist.h"
#include "engine/rawnumber.h"
#include "engine/transferunitwatcher.h"

#include <QBrush>
#include <QLinearGradient>

namespace {

using Setter = void (*)(EditableParamModel &, ParamDescriptor &, const QVariant &);

// A raw limit as a 64-bit two's complement number; *negative when below 0.
quint64 rawInteger(const QVariant &v, bool *negative)
{
    *negative = false;
    bool ok = false;
    switch (int(v.type())) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        qint64 raw = 0;
        // A number that cannot be rounded to a raw value becomes a limit of 0, with the sign flag
        // still false.
        if (!roundToRaw(d, &raw))
            return 0;
        *negative = d < 0;
        return quint64(raw);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toULongLong();
    }
    // Signed integers and texts come here: -2 yields 0xfffffffffffffffe with the negative flag
    // set.
    const qint64 s = v.toLongLong(&ok);
    if (ok) {
        *negative = s < 0;
        return quint64(s);
    }
    return v.toULongLong(); // above 2^63 as text; 0 when no number
}

// The limit in the parameter's byte order, exactly as long as its values.
QByteArray limitBytes(const ParamDescriptor &d, const QVariant &v)
{
    bool negative = false;
    const quint64 n = rawInteger(v, &negative);
    // The last argument is the fill byte for values longer than the eight bytes of n; 0xff
    // continues a negative number's sign. A limit of -2 in a two-byte parameter is stored as fe
    // ff.
    return littleEndianBytes(n, d.byteLength(), char(negative ? 0xff : 0));
}

// The access and format choices by their position in setData.
const struct
{
    const char *text;
    bool read;
    bool write;
} accessChoices[] = {{"R", true, false}, {"W", false, true}, {"RW", true, true}};

const struct
{
    const char *text;
    int format;
} formatChoices[] = {
    {"BIN", ParamDescriptor::Bin}, {"HEX", ParamDescriptor::Hex}, {"DEC", ParamDescriptor::Dec}};

// Finds a choice by position, or null outside the array, so callers leave the descriptor
// unchanged. A value that is no number converts to 0 and therefore picks the first entry.
template <typename Choice, int N>
const Choice *choiceAt(const Choice (&choices)[N], const QVariant &v)
{
    const int i = v.toInt();
    return i >= 0 && i < N ? &choices[i] : nullptr;
}

// Indexed directly by column, so the order must match the table's columns. The entries emit no
// signals; setData() does that once they return.
const Setter setters[EditableParamModel::ColumnCount] = {
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) { d.name = v.toString(); },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) { d.minValue = limitBytes(d, v); },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) { d.maxValue = limitBytes(d, v); },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) { d.unit = v.toString(); },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) {
        const qint64 digits = v.toLongLong();
        // Checked before narrowing: 256 is ignored here, whereas a bare cast to quint8 would turn
        // it into 0.
        if (digits >= 0 && digits <= 255)
            d.digits = quint8(digits);
    },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) {
        // The inverse of the byte length; a format code of 0 has none.
        const quint32 bytes = quint32(v.toInt());
        const quint32 format = quint32(d.format());
        if (format == 0)
            return;
        // 9864 / 4096 is about 2.408, the number of decimal digits one byte can hold. Two bytes in
        // Dec give 19728 >> 12 = 4 digits; in other formats the bit count is divided by the format
        // code, which is why 0 had to leave earlier.
        const quint32 digits = format == ParamDescriptor::Dec ? (bytes * 9864u) >> 12 : (bytes * 8u) / format;
        if (digits <= 255)
            d.digits = quint8(digits);
    },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) { d.paramId = v.toInt(); },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) {
        if (const auto *choice = choiceAt(accessChoices, v)) {
            // Both flags are written each time, so changing "RW" to "R" also clears the write
            // flag.
            d.setFlag(ParamDescriptor::ReadFlag, choice->read);
            d.setFlag(ParamDescriptor::WriteFlag, choice->write);
        }
    },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) {
        d.setFlag(ParamDescriptor::SignedFlag, v.toBool());
    },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) { d.scale = qint8(v.toInt()); },
    [](EditableParamModel &, ParamDescriptor &d, const QVariant &v) {
        if (const auto *choice = choiceAt(formatChoices, v))
            d.setFormat(choice->format);
    },
    [](EditableParamModel &m, ParamDescriptor &d, const QVariant &v) {
        // Without a protocol the map is dropped, since the descriptor has no place for it.
        if (TransferUnitWatcher *p = m.protocol())
            p->setCells(d.paramId, v.toMap());
    },
};

} // namespace

EditableParamModel::EditableParamModel(QObject *parent, Protocol *protocol)
    : ParamModel(parent, protocol)
{
}

int EditableParamModel::baseColumn(int column)
{
    if (column == UnitColumn)
        return -1;
    // Columns after the unit move back by one: 2 stays 2, while 7 becomes 6.
    return column < UnitColumn ? column : column - 1;
}

QStringList EditableParamModel::choices(int column)
{
    QStringList texts;
    // Tested by base column, so the argument is a column of this table, as in choices(7) for
    // access.
    if (baseColumn(column) == AccessColumn)
        for (const auto &choice : accessChoices)
            texts << QString::fromLatin1(choice.text);
    if (baseColumn(column) == FormatColumn)
        for (const auto &choice : formatChoices)
            texts << QString::fromLatin1(choice.text);
    return texts;
}

int EditableParamModel::columnCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : ColumnCount;
}

QModelIndex EditableParamModel::index(int row, int column, const QModelIndex &parent) const
{
    ParamDescriptor *d = parent.isValid() ? nullptr : descriptorAt(row);
    if (!d || column < 0 || column >= ColumnCount)
        return QModelIndex();
    // The index carries a bare pointer and does not keep the descriptor alive, so it must not be
    // used after the descriptor is gone.
    return createIndex(row, column, d);
}

QVariant EditableParamModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Comes first because a vertical section is a row number, to which the column checks below do
    // not apply.
    if (orientation == Qt::Vertical)
        return rowHeader(section, role);
    if (section == UnitColumn)
        return role == Qt::DisplayRole || role == Qt::ToolTipRole ? QStringLiteral("Ед. изм.") : QVariant();
    if (section < 0 || section >= ColumnCount)
        return QVariant();
    return columnHeader(baseColumn(section), role);
}

QVariant EditableParamModel::data(const QModelIndex &index, int role) const
{
    // The descriptor is looked up by row again instead of taken from the index, so an index whose
    // row has left the list yields no data.
    const ParamDescriptor *d = index.isValid() ? descriptorAt(index.row()) : nullptr;
    if (!d || index.column() >= ColumnCount)
        return QVariant();
    if (role == Qt::WhatsThisRole)
        return d->describe();
    if (index.column() == NameColumn && role == Qt::BackgroundRole) {
        if (d->pairList.isEmpty())
            return QVariant();
        // Names with named values stand out.
        QLinearGradient gradient(QPointF(10, 5), QPointF(250, 15));
        gradient.setColorAt(0, QColor(0, 255, 255, 64));
        gradient.setColorAt(1, Qt::white);
        return QBrush(gradient);
    }
    if (index.column() == UnitColumn)
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(d->unit) : QVariant();
    return descriptorData(*d, baseColumn(index.column()), role);
}

Qt::ItemFlags EditableParamModel::flags(const QModelIndex &index) const
{
    // The root has no flags of its own (item views and Qt's model checks expect none).
    if (!index.isValid())
        return Qt::NoItemFlags;
    // These flags only guide the views. setData() does not consult them, so code can still write
    // the identifier or a model that is not editable.
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The identifier ties the parameter to its cells and values.
    if (editable && baseColumn(index.column()) != IdColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool EditableParamModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Any role but the edit role ends as a null descriptor and is refused just like a missing row.
    ParamDescriptor *d = index.isValid() && role == Qt::EditRole ? descriptorAt(index.row()) : nullptr;
    if (!d || index.column() < 0 || index.column() >= ColumnCount)
        return false;
    // The setter reports nothing back, so a value it ignored, such as access position 5, still
    // leads to the change signal and to true.
    setters[index.column()](*this, *d, value);
    // Digits, format, point and sign change how the other cells of the row read.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

void EditableParamModel::setEditable(bool on)
{
    editable = on;
}
