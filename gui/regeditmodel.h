#ifndef REGEDITMODEL_H
#define REGEDITMODEL_H

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>
#include <QVariant>

// The table of the register editor: one row per register key (a cell's
// TransferUnit::toString text) with its update period in milliseconds.
// The keys are kept in ascending text order, the order of the map they come
// from and go back to (TransferUnitWatcher::setCells). GUI thread only.
class RegEditModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The period a newly added register gets.
    enum { NewRegisterPeriodMs = 60000 };

    explicit RegEditModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;
    // Only announce rows; the keys change through addKey and removeKeyAt.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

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
