#ifndef PARAMITEMMODEL_H
#define PARAMITEMMODEL_H

#include "engine/transferunit.h"
#include "gui/freshrows.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QTime>

class ParamValue;

// The values of one device with their times: one row per value, column 0 the
// value with its unit, column 1 the time of its last change, both cyan while
// the value is fresh (LiveClock). Values of writable parameters are editable
// in both columns; an accepted edit goes out as ParamChanged(identifier, all
// raw bytes). A value never read (nor edited here) shows empty.
//
// Index convention: index(row, column) for a row below the row count and
// column 0 or 1 carries the row's value, index.internalPointer() a
// ParamValue *; anything else gives an invalid index.
//
// The row count is fixed at construction. GUI thread only; the values are
// the device's and are not owned.
class ParamItemModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    ParamItemModel(const QList<ParamValue *> &values, QObject *parent = nullptr);

    const QList<ParamValue *> &values() const { return m_rows.values(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void ParamChanged(int paramId, QByteArray value);

public slots:
    void ParamUpadate(const TransferUnit &unit, const QTime &time);
    void send_global_update();
    // Repaints the rows that are fresh and those that just went stale.
    void check_updating_time();

private:
    // A copy of the list given: the row count stays what it was.
    FreshRows m_rows;
};

#endif
