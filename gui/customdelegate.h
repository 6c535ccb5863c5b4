#ifndef CUSTOMDELEGATE_H
#define CUSTOMDELEGATE_H

#include <QItemDelegate>

// The editors of the descriptor table (EditableParamModel's twelve columns):
// one editor kind per column; the limits in a spin box of the parameter's
// format and scale, handed back in raw units; the registers in the register
// editor, a window of its own, which commits with Enter, its close button or
// when the user turns to another window, and is left without committing by
// Escape. An editor the user did not change writes
// nothing back, so opening and leaving a cell never alters a descriptor.
// Reads the parameter from the ParamDescriptor that the model's indexes
// carry. GUI thread only.
class CustomDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit CustomDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};

#endif
