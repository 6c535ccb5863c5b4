#ifndef PAIREDITDELEGATE_H
#define PAIREDITDELEGATE_H

#include <QItemDelegate>

// The value editor of the pairs dialog: a pair's value in a spin box of the
// parameter's format, bounded by its limits (or by its byte length), handed
// back in raw units; its text in a line edit. An editor the user did not
// change writes nothing back. Reads the parameter from the descriptor that
// PairEditModel's indexes carry. GUI thread only.
class PairEditDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit PairEditDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};

#endif
