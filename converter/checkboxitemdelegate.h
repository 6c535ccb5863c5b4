#ifndef CHECKBOXITEMDELEGATE_H
#define CHECKBOXITEMDELEGATE_H

#include <QStyledItemDelegate>

// Shows and edits column 1 of a table as a check box: painted ticked when
// the cell's edit-role value is 1, edited with a QCheckBox over the cell that
// starts ticked for any value but 0 and commits 1 or 0. Every other column
// is painted and edited as QStyledItemDelegate does. GUI thread only.
class CheckBoxItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The column shown as a check box.
    static const int checkColumn = 1;
};

#endif
