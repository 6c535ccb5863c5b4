#ifndef REGEDITMODEL_H
#define REGEDITMODEL_H

#include "gui/linetablemodel.h"

#include <QMap>
#include <QStringList>
#include <QVariant>

// The table of the register editor: one row per register key (a cell's
// TransferUnit::toString text) with its update period in milliseconds.
// The keys are kept in ascending text order, the order of the map they come
// from and go back to (TransferUnitWatcher::setCells). GUI thread only.
class RegEditModel : public LineTableModel
{
    Q_OBJECT
public:
    // The period a newly added register gets.
    enum { NewRegisterPeriodMs = 60000 };

    explicit RegEditModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;

    // The keys change through these; views only announce rows.
    void setRegisterMap(const QMap<QString, QVariant> &map);
    QMap<QString, QVariant> registerMap() const;
    // A new key joins in text order; a listed one keeps its row. Either way
    // its period becomes NewRegisterPeriodMs.
    void addKey(const QString &key);
    void removeKeyAt(int row);

private:
    QStringList registerKeys;
    QMap<QString, QVariant> registerPeriods;
};

#endif
