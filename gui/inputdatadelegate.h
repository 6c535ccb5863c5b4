#ifndef INPUTDATADELEGATE_H
#define INPUTDATADELEGATE_H

#include <QItemDelegate>

// The value editor of the test view (TestModel's value column): a choice
// among the parameter's value-to-text pairs, or a spin box of its format
// bounded by its limits (by its byte length and sign without usable limits).
// The value goes to the model in the form ParamValue::setFromText reads
// without scaling it again: key or raw bytes, hexadecimal text, an integer
// at scale 0, or a floating-point number in raw units. An editor the user
// did not change writes nothing, so opening a cell never writes to the
// device. Other columns get a plain line edit that edits nothing. Reads the
// row's ParamValue that the model's indexes carry. GUI thread only.
class InputDataDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit InputDataDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};

#endif
