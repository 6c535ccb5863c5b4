/*
 * Every override first checks whether the cell lies in the check column and otherwise passes the
 * call to QStyledItemDelegate. Painting draws a check box through the style without creating a
 * widget; a real QCheckBox exists while a cell is edited. The view fills that editor through
 * setEditorData and stores its state through setModelData, both using the edit role.
 */
#include "converter/checkboxitemdelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QStyle>

namespace {

bool isCheckColumn(const QModelIndex &index)
{
    return index.column() == CheckBoxItemDelegate::checkColumn;
}

} // namespace

void CheckBoxItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    if (!isCheckColumn(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionButton box;
    box.rect = option.rect;
    // Of the view's state flags just the enabled bit is kept, so selection and focus do not show
    // in the box.
    box.state = option.state & QStyle::State_Enabled;
    // Only a 1 paints ticked, though the editor starts ticked for any value
    // but 0.
    box.state |= index.data(Qt::EditRole).toInt() == 1 ? QStyle::State_On : QStyle::State_Off;
    // The option may carry no widget; the application's style then draws the box.
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_CheckBox, &box, painter, option.widget);
}

QWidget *CheckBoxItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    if (!isCheckColumn(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QCheckBox(parent);
    // Without a filled background the cell painted beneath would show through the editor.
    editor->setAutoFillBackground(true);
    return editor;
}

void CheckBoxItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Null when the editor is not a QCheckBox; the base class then handles it.
    auto *box = qobject_cast<QCheckBox *>(editor);
    if (!isCheckColumn(index) || !box) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    box->setChecked(index.data(Qt::EditRole).toInt() != 0);
}

void CheckBoxItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    auto *box = qobject_cast<QCheckBox *>(editor);
    if (!isCheckColumn(index) || !box) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, box->isChecked() ? 1 : 0, Qt::EditRole);
}

void CheckBoxItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    if (!isCheckColumn(index)) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    editor->setGeometry(option.rect);
}
