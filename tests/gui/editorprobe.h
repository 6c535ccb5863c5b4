#ifndef EDITORPROBE_H
#define EDITORPROBE_H

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyleOptionViewItem>

// What a delegate's editor is, for tables of cases: "kind min..max step
// decimals = value" for spin boxes, the class name for other editors.
inline QString describeEditor(const QWidget *editor)
{
    if (auto box = qobject_cast<const QSpinBox *>(editor))
        return QString("%1 %2..%3 step %4 = %5")
            .arg(editor->metaObject()->className())
            .arg(box->minimum())
            .arg(box->maximum())
            .arg(box->singleStep())
            .arg(box->value());
    if (auto box = qobject_cast<const QDoubleSpinBox *>(editor))
        return QString("QDoubleSpinBox %1..%2 step %3 dec %4 = %5")
            .arg(box->minimum(), 0, 'f', box->decimals())
            .arg(box->maximum(), 0, 'f', box->decimals())
            .arg(box->singleStep())
            .arg(box->decimals())
            .arg(box->value(), 0, 'f', box->decimals());
    if (auto box = qobject_cast<const QComboBox *>(editor)) {
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        return QString("QComboBox %1 = %2").arg(entries.join(',')).arg(box->currentIndex());
    }
    if (auto box = qobject_cast<const QCheckBox *>(editor))
        return QString("QCheckBox = %1").arg(box->isChecked());
    if (auto line = qobject_cast<const QLineEdit *>(editor))
        return QString("QLineEdit = %1").arg(line->text());
    return editor->metaObject()->className();
}

// Opens an editor on index as a view does (create, then set its data); the
// caller owns it.
inline QWidget *openEditor(QAbstractItemDelegate &delegate, const QModelIndex &index,
                           QWidget *parent = nullptr)
{
    QWidget *editor = delegate.createEditor(parent, QStyleOptionViewItem(), index);
    if (editor)
        delegate.setEditorData(editor, index);
    return editor;
}

// Sets an editor's value as the user would leave it: a spin box's number, a
// combo box's entry, a check box's state or a line edit's text.
inline void setEditorNumber(QWidget *editor, double v)
{
    if (auto box = qobject_cast<QSpinBox *>(editor))
        box->setValue(int(v));
    else if (auto box = qobject_cast<QDoubleSpinBox *>(editor))
        box->setValue(v);
    else if (auto box = qobject_cast<QComboBox *>(editor))
        box->setCurrentIndex(int(v));
    else if (auto box = qobject_cast<QCheckBox *>(editor))
        box->setChecked(v != 0);
    else if (auto line = qobject_cast<QLineEdit *>(editor))
        line->setText(QString::number(v));
}

#endif
