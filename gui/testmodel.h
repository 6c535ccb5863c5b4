#ifndef TESTMODEL_H
#define TESTMODEL_H

#include "engine/paramdescriptorlist.h"
#include "engine/transferunit.h"
#include "gui/freshrows.h"
#include "gui/parammodel.h"

#include <QByteArray>
#include <QPair>
#include <QTime>

class ParamValue;

// The table of the device's test view: ParamModel's descriptor columns with
// the live value and its time in front. Columns: 0 name, 1 value, 2 time of
// the last change, 3 minimum, 4 maximum, 5..12 ParamModel's columns 3..10
// (digits, bytes, identifier, access, sign, point, format, registers), 13
// empty. Value and time are cyan while the value is fresh (fewer than 8 whole
// seconds since it changed, LiveClock); the limits are red when the value
// passes them, green otherwise. A value never read from the device (nor
// edited here) shows empty, its limits without colour: zero bytes are no
// reading.
//
// Row r shows the r-th value of setParameters and the r-th descriptor of
// setDescriptors; the model keeps its own copies of the descriptors, so
// later edits of the device's list do not reach these columns.
//
// Index convention: index(row, column) of a row within the table carries the
// row's value, index.internalPointer() a ParamValue * (nullptr when the
// model has no value for the row); the value editor reads the value and its
// descriptor through it. Rows outside the table and columns outside 0..13
// give an invalid index.
//
// Receives changed cells from the protocol thread through a queued
// connection to ParamUpadate (the unit arrives as a copy); an edited value
// goes out as ParamChanged(identifier, all raw bytes), which the glue
// connects to the protocol's SetSettings. A write the protocol reports as
// refused or unsent (writeRefused) puts the value last read back, or the
// empty cell of a value never read. GUI thread only; owns neither the
// values nor the protocol.
class TestModel : public ParamModel
{
    Q_OBJECT
public:
    enum {
        ColumnCount = 14, ValueColumn = 1, TimeColumn = 2, MinLimitColumn = 3, MaxLimitColumn = 4,
        ResultColumn = 11, EmptyColumn = 13
    };

    TestModel(QObject *parent = nullptr, Protocol *protocol = nullptr);

    ParamDescriptorList ownDescriptors;
    // One (identifier, text) per descriptor given, "not checked" at first.
    QList<QPair<int, QString>> results;
    const QList<ParamValue *> &values() const { return m_rows.values(); }

    // The device's values, in descriptor order; not owned.
    void setParameters(const QList<ParamValue *> &values);
    // Copies of the descriptors become the rows; each adds a result.
    void setDescriptors(const ParamDescriptorList &list);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Value column: ParamValue::setFromText of the edit (false when refused,
    // nothing sent); result column: the row's result text.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void ParamChanged(int paramId, QByteArray value);

public slots:
    // One changed cell, time: the poll's time of day.
    void ParamUpadate(const TransferUnit &unit, const QTime &time);
    // The device did not take the value written for this parameter.
    void writeRefused(int paramId, const QString &reason);
    void send_global_update();
    // Repaints the rows that are fresh and those that just went stale.
    void check_updating_time();

private:
    QVariant liveData(int row, int column, int role) const;

    FreshRows m_rows;
};

#endif
