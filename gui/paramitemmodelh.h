#ifndef PARAMITEMMODELH_H
#define PARAMITEMMODELH_H

#include "engine/paramvalue.h"
#include "engine/transferunit.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QVector>

// The live history of one device: one column per parameter after the time
// column, one row per time stamp, newest first. Every accepted change with a
// later stamp than the newest row adds a row holding the values of all
// parameters at that stamp; a change with the same or an earlier stamp
// updates the newest row in place. A cell is cyan when its text differed
// from the row below when its row was made.
//
// Stamps keep their dates: a poll's time of day is dated by LiveClock (today,
// or yesterday for a stamp made just before midnight), so rows keep growing
// across midnight and each row shows its own date.
//
// Row r shows stamp lastIndex - r. Column 0 is the stamp in whole seconds
// since 1970-01-01 00:00:00 local time; column c >= 1 is parameter c - 1.
// index() carries no pointer; rows and columns outside the table give an
// invalid index. Read-only.
//
// With emitChanges set every accepted change resets the model, so that
// views re-read the row count; setEmitChanges(false) stores changes without
// telling the views. GUI thread only. The model keeps its own copies of the
// values; they point at the device's descriptors, which must outlive it.
class ParamItemModelH : public QAbstractItemModel
{
    Q_OBJECT
public:
    ParamItemModelH(const QList<ParamValue *> &values, QObject *parent = nullptr);

    // The current value of each parameter.
    QList<ParamValue> values;
    // history[p][k]: parameter p at stamp k.
    QList<QVector<ParamValue>> history;
    // Oldest first; the first is the midnight of the day the model was made.
    QVector<QDateTime> times;
    int lastIndex = 0;
    int parameterCount = 0;
    bool emitChanges = true;
    // (stamp index, parameter) of the cells that changed when their row was made.
    QSet<QPair<int, int>> changedCells;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Declared for the glue's connections; the table is read-only.
    void ParamChanged(int paramId, QByteArray value);

public slots:
    void ParamUpadate(const TransferUnit &unit, const QTime &time);
    // unitTimes.size() units at `units`; a unit of an unknown parameter ends the
    // batch. A batch marks no cells.
    void PackParamUpdate(TransferUnit units[], QVector<QTime> unitTimes);
    void setEmitChanges(bool on);
    void send_global_update();
    // Repaints the newest row's cells of the parameters that are fresh.
    void check_updating_time();

private:
    int parameterOf(int paramId) const;
    bool apply(const TransferUnit &unit, const QTime &time, bool markChanges);
    void addRow(const QDateTime &stamp, bool markChanges);
};

#endif
