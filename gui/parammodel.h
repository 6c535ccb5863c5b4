#ifndef PARAMMODEL_H
#define PARAMMODEL_H

#include <QAbstractTableModel>
#include <QPointer>
#include <QVariantMap>

class ParamDescriptor;
class ParamDescriptorList;
class Protocol;
class TransferUnitWatcher;

// The parameter descriptors of one device as a table: one row per
// descriptor, one column per descriptor field (name, minimum, maximum,
// digits, bytes, identifier, access, sign, point, format, registers). It
// also carries what the device views ask of the device's protocol: the
// cells of a parameter, their removal with the parameter, and the one-time
// test requests.
//
// GUI thread only. Owns neither the descriptors nor the protocol: the
// creator points `descriptors` at a list that outlives the model before
// giving the model to a view. Without a protocol (or with one that keeps no
// cells) the register column stays empty and the protocol calls are skipped;
// a protocol destroyed before the model counts as none.
//
// index() is QAbstractTableModel's; EditableParamModel and TestModel carry
// the row's descriptor or value in theirs.
class ParamModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum { ColumnCount = 11 };
    enum Column {
        NameColumn, MinColumn, MaxColumn, DigitsColumn, BytesColumn, IdColumn,
        AccessColumn, SignColumn, PointColumn, FormatColumn, RegistersColumn
    };

    ParamModel(QObject *parent = nullptr, Protocol *protocol = nullptr);

    ParamDescriptorList *descriptors = nullptr;

    TransferUnitWatcher *protocol() const;
    // The protocol whose cells the table shows and which gets the test
    // requests; the views re-read the table.
    void setProtocol(Protocol *protocol);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // New parameters with free identifiers, each inserted at `row`; false
    // (and nothing changed) for a position outside the list or a count
    // below 1. The protocol is not told: the new parameters have no cells.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Removes the parameters and their cells; false for rows outside the list.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // The descriptor of a row within the list, else nullptr.
    ParamDescriptor *descriptorAt(int row) const;
    // Cell key text (TransferUnit::toString) -> updating time in ms.
    QVariantMap cellMap(int paramId) const;
    // One read per cell of each parameter, or the cells in grouped reads.
    void startSingleTests(const QList<int> &paramIds);
    void startGroupTests(const QList<int> &paramIds);

    // The identifier a new parameter gets: the first gap above the smallest
    // present identifier, else the largest + 1; 0 for an empty list.
    static int freeParamId(const ParamDescriptorList &list);
    // "DD.DD", "-HHHH", "DDD00": how a value of the descriptor reads.
    static QString formatMask(const ParamDescriptor &d);

protected:
    // The cell of `column` (one of this model's columns) for descriptor d:
    // display, edit and alignment roles; nothing for other roles.
    QVariant descriptorData(const ParamDescriptor &d, int column, int role) const;
    static QVariant columnHeader(int column, int role);
    static QVariant rowHeader(int section, int role);

private:
    QPointer<TransferUnitWatcher> m_protocol;
};

#endif
