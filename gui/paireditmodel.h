#ifndef PAIREDITMODEL_H
#define PAIREDITMODEL_H

#include "engine/paramdescriptor.h"
#include "gui/linetablemodel.h"

// The table of the pairs dialog: one line per value-to-text pair of a copy
// of one parameter's descriptor, the value in the parameter's own display
// form in column 0 and the text in column 1. Every change keeps the copy's
// pairs equal to the lines. Values are taken in raw units and stored as
// keys of the parameter's byte length, least significant byte first.
// Every index carries the descriptor copy, from which the value editor reads
// format, scale and limits. GUI thread only.
class PairEditModel : public LineTableModel
{
    Q_OBJECT
public:
    explicit PairEditModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;

    // The lines change through these; views only announce rows.
    void setDescriptor(const ParamDescriptor &descriptor);
    // A new line at row (0 to the line count): the value 0 in the parameter's
    // byte length, as the line shows it, and no text.
    void addPair(int row);
    void removePair(int row);
    // Drops the lines without a key or a text first; then the copy.
    ParamDescriptor descriptor();

private:
    void syncPairs();

    ParamDescriptor editedDescriptor;
    QList<ParamDescriptor::Pair> pairRows;
};

#endif
