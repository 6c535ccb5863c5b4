/*
 * Presents a descriptor list through a table of column specs: data() finds the row's descriptor,
 * and descriptorData() calls the getter of the column. Getters receive the model as well as the
 * descriptor because the register column needs cellMap(), which asks the protocol. The protocol is
 * held by a weak pointer and fetched again at each use, so its calls are skipped once it is gone.
 * Inserting and removing rows edits the descriptor list itself between the begin and end calls,
 * and removal also clears the protocol's cells.
 */
#include "gui/parammodel.h"

#include "engine/paramdescriptorlist.h"
#include "engine/transferunitwatcher.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

const int left = Qt::AlignLeft;
const int right = Qt::AlignRight;
const int centre = Qt::AlignHCenter | Qt::AlignVCenter;

using Getter = QVariant (*)(const ParamModel &, const ParamDescriptor &);

// The getters are plain function pointers, so the lambdas in the table can capture nothing and
// take all they need as arguments.
struct ColumnSpec
{
    const char *header;
    const char *tooltip;
    int alignment;
    Getter display;
    Getter edit; // nullptr: as display
};

// The descriptor's access letters, "RW" also for neither access bit.
QString accessText(const ParamDescriptor &d)
{
    const QString text = d.accessText();
    return text.isEmpty() ? QStringLiteral("RW") : text;
}

QString formatName(const ParamDescriptor &d)
{
    switch (d.format()) {
    case ParamDescriptor::Dec:
        return QStringLiteral("DEC");
    case ParamDescriptor::Hex:
        return QStringLiteral("HEX");
    case ParamDescriptor::Bin:
        return QStringLiteral("BIN");
    }
    return QStringLiteral("WRONG FORMAT");
}

// Indexed by column number, so the entries must stand in the order of ParamModel::Column. The
// texts are decoded as UTF-8 in columnHeader().
const ColumnSpec columns[ParamModel::ColumnCount] = {
    {"Наименование", "Назначение параметра", left,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(d.name); }, nullptr},
    {"Минимум", "Минимум", right,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(d.minText()); }, nullptr},
    {"Максимум", "Максимум", right,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(d.maxText()); }, nullptr},
    {"Разр.", "Число разрядов", right,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(uint(d.digits)); }, nullptr},
    {"байт", "Число байт, занимаемых параметром в памяти", right,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(int(d.byteLength())); },
     nullptr},
    {"ID", "Идентификатор параметра", right,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(int(d.paramId)); }, nullptr},
    {"Реж.", "Типа доступа чтение/запись", centre,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(accessText(d)); }, nullptr},
    {"Зн.", "Наличие знака", centre,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(d.isSigned() ? 1 : 0); },
     nullptr},
    {"Точка", "Позиция точки", centre,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(int(d.scale)); }, nullptr},
    {"Формат", "Формат значения параметра", left,
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(ParamModel::formatMask(d)); },
     [](const ParamModel &, const ParamDescriptor &d) { return QVariant(formatName(d)); }},
    {"Регис.", "Регистры", right,
     [](const ParamModel &m, const ParamDescriptor &d) {
         // The map's keys come sorted, so the cells are listed in text order; without cells the
         // text is empty.
         return QVariant(m.cellMap(d.paramId).keys().join(QLatin1Char(' ')).trimmed());
     },
     [](const ParamModel &m, const ParamDescriptor &d) { return QVariant(m.cellMap(d.paramId)); }},
};

} // namespace

// The cast gives null for a protocol of another class, which then counts as no protocol.
ParamModel::ParamModel(QObject *parent, Protocol *protocol)
    : QAbstractTableModel(parent), m_protocol(qobject_cast<TransferUnitWatcher *>(protocol))
{
}

TransferUnitWatcher *ParamModel::protocol() const
{
    return m_protocol.data();
}

void ParamModel::setProtocol(Protocol *protocol)
{
    // The register cells of all rows may change with the protocol, so the whole table is reset.
    beginResetModel();
    m_protocol = qobject_cast<TransferUnitWatcher *>(protocol);
    endResetModel();
}

int ParamModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !descriptors ? 0 : descriptors->size();
}

int ParamModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ParamModel::columnHeader(int column, int role)
{
    if (column < 0 || column >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(columns[column].header);
    if (role == Qt::ToolTipRole)
        return QString::fromUtf8(columns[column].tooltip);
    return QVariant();
}

QVariant ParamModel::rowHeader(int section, int role)
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    return QStringLiteral("Параметр %1").arg(section);
}

QVariant ParamModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return orientation == Qt::Horizontal ? columnHeader(section, role) : rowHeader(section, role);
}

ParamDescriptor *ParamModel::descriptorAt(int row) const
{
    // Points at the list's own element, not a copy; data() relies on null for a row outside the
    // list or a list not yet set.
    return descriptors && row >= 0 && row < descriptors->size() ? &(*descriptors)[row] : nullptr;
}

QVariant ParamModel::descriptorData(const ParamDescriptor &d, int column, int role) const
{
    if (column < 0 || column >= ColumnCount)
        return QVariant();
    const ColumnSpec &c = columns[column];
    switch (role) {
    case Qt::DisplayRole:
        return c.display(*this, d);
    case Qt::EditRole:
        // Only the format and register columns have an edit getter: format displays a mask but
        // edits as a name such as HEX, and registers display joined keys but edit as the whole
        // map.
        return (c.edit ? c.edit : c.display)(*this, d);
    case Qt::TextAlignmentRole:
        return c.alignment;
    }
    return QVariant();
}

QVariant ParamModel::data(const QModelIndex &index, int role) const
{
    const ParamDescriptor *d = index.isValid() ? descriptorAt(index.row()) : nullptr;
    return d ? descriptorData(*d, index.column(), role) : QVariant();
}

QString ParamModel::formatMask(const ParamDescriptor &d)
{
    // Codes 0 and 3 never come from a file; the rest read as decimal.
    static const char letters[] = "0BDSH";
    const int format = d.format();
    // The bound keeps the lookup inside the five letters.
    const QChar letter = QLatin1Char(format < 5 ? letters[format] : 'D');
    const int digits = d.digits;
    const int scale = d.scale;
    QString mask = d.isSigned() ? QStringLiteral("-") : QString();
    // A negative scale appends zeros: 3 decimal digits with scale -2 give "DDD00". A signed
    // 4-digit hex value with scale 0 gives "-HHHH".
    if (scale <= 0)
        return mask + QString(digits, letter) + QString(-scale, QLatin1Char('0'));
    // 4 digits with scale 2 give "DD.DD"; when the scale equals the digits nothing stands before
    // the point, so 2 and 2 give ".DD".
    if (scale <= digits)
        return mask + QString(digits - scale, letter) + QLatin1Char('.') + QString(scale, letter);
    // More decimals than digits: the zeros that stand between the point and
    // the digits come first.
    return mask + QString(scale - digits, QLatin1Char('0')) + QString(digits, letter);
}

QVariantMap ParamModel::cellMap(int paramId) const
{
    // Cells with the same text share one entry, which holds the time of the last of them.
    QVariantMap map;
    if (TransferUnitWatcher *p = protocol())
        for (const TransferUnit &cell : p->cells(paramId))
            map.insert(cell.toString(), cell.updatingTimeMs);
    return map;
}

void ParamModel::startSingleTests(const QList<int> &paramIds)
{
    if (TransferUnitWatcher *p = protocol())
        p->requestUpdate(paramIds, 2);
}

void ParamModel::startGroupTests(const QList<int> &paramIds)
{
    if (TransferUnitWatcher *p = protocol())
        p->requestUpdate(paramIds, 1);
}

// Sorts a copy, so the list keeps its order. Identifiers 7, 3, 4 become 3, 4, 7, and the step from
// 4 to 7 gives 5. Duplicates differ by 0 and are passed over.
int ParamModel::freeParamId(const ParamDescriptorList &list)
{
    if (list.isEmpty())
        return 0;
    std::vector<qint32> ids;
    for (const ParamDescriptor &d : list)
        ids.push_back(d.paramId);
    std::sort(ids.begin(), ids.end());
    // Widened to 64 bits because the distance between two 32-bit identifiers can exceed an int.
    for (size_t i = 1; i < ids.size(); ++i)
        if (qint64(ids[i]) - ids[i - 1] > 1)
            return ids[i - 1] + 1;
    // No room above the largest identifier: the one below the smallest.
    if (ids.back() == INT_MAX)
        return ids.front() - 1;
    return ids.back() + 1;
}

bool ParamModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (!descriptors || parent.isValid() || count < 1 || row < 0 || row > descriptors->size())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        ParamDescriptor d;
        // Looked up anew in each round so that it counts the descriptors just inserted. With
        // identifiers 0 and 1, two rows inserted at 0 get 2 and then 3, and the list reads 3, 2,
        // 0, 1.
        d.paramId = freeParamId(*descriptors);
        descriptors->insert(row, d);
    }
    endInsertRows();
    return true;
}

bool ParamModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (!descriptors || parent.isValid() || count < 1 || row < 0 || row >= descriptors->size())
        return false;
    // A count past the end is cut before the views are told: row 3 of 5 with count 10 removes 2
    // rows.
    count = qMin(count, descriptors->size() - row);
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The row index stays the same because later rows move up. The cells go first, as the
    // identifier is read from the descriptor about to leave the list.
    for (int i = 0; i < count; ++i) {
        if (TransferUnitWatcher *p = protocol())
            p->removeCells((*descriptors)[row].paramId);
        // The list keeps the descriptor allocated for the values that refer to it.
        descriptors->removeAt(row);
    }
    endRemoveRows();
    return true;
}
