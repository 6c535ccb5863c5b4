#ifndef EDITABLEPARAMMODEL_H
#define EDITABLEPARAMMODEL_H

#include "gui/parammodel.h"

// The descriptor table with a unit column, for editing a device model (the
// test view's editor) and the test bench's table. Columns: 0 name, 1 minimum,
// 2 maximum, 3 unit, then ParamModel's columns 3 to 10 one place further on
// (4 digits, 5 bytes, 6 identifier, 7 access, 8 sign, 9 point, 10 format,
// 11 registers).
//
// Index convention: index(row, column) of a row within the list carries the
// row's descriptor, index.internalPointer() a ParamDescriptor *; the value
// delegates read the descriptor through it. Rows outside the list and
// columns outside 0..11 give an invalid index.
//
// setData takes the edit role, per column: access as 0 "R", 1 "W", 2 "RW";
// format as 0 "BIN", 1 "HEX", 2 "DEC"; limits as raw integers (stored as the
// parameter's bytes, least significant first); digits, byte count,
// identifier and point as integers; the sign as a boolean; name and unit as
// texts; registers as a map from cell key to updating time in ms, the form
// of the register column's edit data. Out-of-range values change nothing but
// are still accepted.
//
// GUI thread only; owns neither the descriptors nor the protocol.
class EditableParamModel : public ParamModel
{
    Q_OBJECT
public:
    enum { ColumnCount = 12, UnitColumn = 3 };

    EditableParamModel(QObject *parent = nullptr, Protocol *protocol = nullptr);

    bool editable = true;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The ParamModel column shown at `column` (-1 for the unit column).
    static int baseColumn(int column);
    // The texts of the positions setData takes for the access and format
    // columns, in that order; empty for the other columns.
    static QStringList choices(int column);

public slots:
    // Views see the change at their next look at the flags.
    void setEditable(bool on);
};

#endif
