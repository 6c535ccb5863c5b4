#ifndef LINETABLEMODEL_H
#define LINETABLEMODEL_H

#include <QAbstractTableModel>
#include <QString>

// What the tables of the small editor windows (the register editor, the
// pairs dialog) share: two columns under fixed titles, which are also their
// tool tips, and lines that only the model's own calls add and remove. A
// view may announce rows within the table, which changes nothing else;
// rows outside it cannot be announced, or views would read past the lines.
// GUI thread only.
class LineTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    LineTableModel(const QString &firstTitle, const QString &secondTitle, QObject *parent);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

private:
    QString m_titles[2];
};

#endif
