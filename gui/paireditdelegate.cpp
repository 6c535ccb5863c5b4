/*
 * Edits one cell of the pairs table, choosing the editor by column. The view creates the editor,
 * fills it from the model's text and later commits it; numbers are shown in scaled units and go
 * back to the model raw. Limits come from the descriptor behind the index, so the delegate keeps
 * no state of its own.
 */
#include "gui/paireditdelegate.h"

#include "engine/paramdescriptor.h"
#include "gui/numbereditor.h"

#include <QLineEdit>

namespace {

const ParamDescriptor *descriptorOf(const QModelIndex &index)
{
    // The cast is unchecked: it holds only for indexes made by PairEditModel, whose internal
    // pointer is its descriptor copy.
    return static_cast<const ParamDescriptor *>(index.internalPointer());
}

NumberEditor::Spec valueSpec(const ParamDescriptor &d)
{
    NumberEditor::Spec spec = NumberEditor::specFor(d);
    const int base = NumberEditor::baseOf(d);
    const double byteMaximum = spec.maximum;
    spec.minimum = d.minValue.isEmpty() ? 0 : NumberEditor::readText(d.minText(), base);
    spec.maximum =
        d.maxValue.isEmpty() ? byteMaximum : NumberEditor::readText(d.maxText(), base);
    // Limits that leave no range give way to the byte length: a minimum of 50 with a maximum of 10
    // on one unscaled byte becomes 0 to 255.
    if (spec.minimum >= spec.maximum) {
        spec.minimum = 0;
        spec.maximum = byteMaximum;
    }
    return spec;
}

} // namespace

PairEditDelegate::PairEditDelegate(QObject *parent) : QItemDelegate(parent) {}

QWidget *PairEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    const ParamDescriptor *d = descriptorOf(index);
    if (index.column() == 0 && d)
        return NumberEditor::create(valueSpec(*d), parent);
    return new QLineEdit(parent);
}

void PairEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const ParamDescriptor *d = descriptorOf(index);
    const QString text = index.data(Qt::EditRole).toString();
    // The text is parsed in the base the model wrote it in, so "10" loads as 16 for a hexadecimal
    // parameter.
    if (index.column() == 0 && d)
        NumberEditor::load(editor, NumberEditor::readText(text, NumberEditor::baseOf(*d)));
    else if (auto line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(index.column() == 1 ? text : QString());
        NumberEditor::markLoaded(editor);
    }
}

void PairEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    const ParamDescriptor *d = descriptorOf(index);
    // A write would encode the key anew from the shown number; skipping it keeps the stored bytes
    // as they are.
    if (!NumberEditor::changedSinceLoaded(editor))
        return;
    if (index.column() == 0 && d)
        model->setData(index, NumberEditor::rawValue(editor, NumberEditor::shownFactor(*d)), Qt::EditRole);
    else if (index.column() == 1)
        model->setData(index, qobject_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    else
        model->setData(index, QVariant(), Qt::EditRole);
}

void PairEditDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
