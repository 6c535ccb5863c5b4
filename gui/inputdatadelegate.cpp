/*
 * Turns one value cell into an editor and the editor's state back into model data. createEditor
 * picks the widget from the row's descriptor, setEditorData fills it from the raw value, and
 * setModelData converts its state back unless NumberEditor reports it unchanged. Each of the three
 * looks up the ParamValue again through valueOf, so the delegate itself keeps no state between
 * calls. Values and limits go through the same shown(), which keeps both in one unit.
 */
#include "gui/inputdatadelegate.h"

#include "engine/paramvalue.h"
#include "engine/rawnumber.h"
#include "gui/numbereditor.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

namespace {

const int valueColumn = 1;

// Null for another column, a null pointer or a row without a descriptor, so callers use the
// descriptor unchecked. The cast cannot be verified: in this column the model's indexes must carry
// ParamValue pointers.
const ParamValue *valueOf(const QModelIndex &index)
{
    if (index.column() != valueColumn)
        return nullptr;
    const auto v = static_cast<const ParamValue *>(index.internalPointer());
    return v && v->descriptor ? v : nullptr;
}

// A number in shown units: binary and hexadecimal digits as they stand, a
// decimal value divided by 10^scale and, for a signed parameter, with its
// sign.
double shown(const QByteArray &raw, const ParamDescriptor &d)
{
    if (NumberEditor::baseOf(d) != 10)
        return NumberEditor::readText(d.valueToText(raw), NumberEditor::baseOf(d));
    // With a factor of 100 the raw number 1234 is shown as 12.34.
    return NumberEditor::rawNumber(raw, d.isSigned()) / NumberEditor::shownFactor(d);
}

// The limits when the minimum is below the maximum; otherwise what the
// parameter's byte length (and sign) allows. An absent limit leaves that
// side to the byte length.
NumberEditor::Spec valueSpec(const ParamDescriptor &d)
{
    NumberEditor::Spec spec = NumberEditor::specFor(d);
    double low = 0, high = 0;
    NumberEditor::rawRange(d, &low, &high);
    low /= NumberEditor::shownFactor(d);
    high /= NumberEditor::shownFactor(d);
    const double minimum = d.minValue.isEmpty() ? low : shown(d.minValue, d);
    const double maximum = d.maxValue.isEmpty() ? high : shown(d.maxValue, d);
    // Equal or reversed limits, such as 5 and 5, fail the test, and then both sides fall back to
    // the byte range; one usable side is never mixed with a fallback.
    spec.minimum = minimum < maximum ? minimum : low;
    spec.maximum = minimum < maximum ? maximum : high;
    return spec;
}

} // namespace

InputDataDelegate::InputDataDelegate(QObject *parent) : QItemDelegate(parent) {}

QWidget *InputDataDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    const ParamValue *v = valueOf(index);
    if (!v)
        return new QLineEdit(parent);
    if (!v->descriptor->pairList.isEmpty()) {
        auto box = new QComboBox(parent);
        // Items are added in pairList order, because setModelData uses the box's index as an index
        // into pairList.
        for (const ParamDescriptor::Pair &pair : v->descriptor->pairList)
            box->addItem(pair.second);
        return box;
    }
    return NumberEditor::create(valueSpec(*v->descriptor), parent);
}

void InputDataDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const ParamValue *v = valueOf(index);
    if (!v)
        return;
    const ParamDescriptor &d = *v->descriptor;
    if (auto box = qobject_cast<QComboBox *>(editor)) {
        const QString text = v->pairText();
        // An empty text selects entry 0 without a search; a text that no pair matches leaves -1,
        // no selection.
        int at = text.isEmpty() ? 0 : -1;
        for (int i = 0; i < d.pairList.size() && !text.isEmpty(); ++i)
            if (d.pairList[i].first == v->value && d.pairList[i].second == text) {
                at = i;
                break;
            }
        box->setCurrentIndex(at);
        // Marked after the index is set, so that the entry chosen here does not count as the
        // user's change.
        NumberEditor::markLoaded(editor);
        return;
    }
    NumberEditor::load(editor, shown(v->value, d));
}

void InputDataDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    const ParamValue *v = valueOf(index);
    if (!v || !NumberEditor::changedSinceLoaded(editor))
        return;
    const ParamDescriptor &d = *v->descriptor;
    QVariant value;
    if (auto box = qobject_cast<QComboBox *>(editor)) {
        if (box->currentIndex() < 0 || box->currentIndex() >= d.pairList.size())
            return;
        value = d.pairList[box->currentIndex()].first;
    } else if (d.format() == ParamDescriptor::Bin) {
        // Raw bytes as long as the value: a number handed to the model would
        // be scaled by 10^scale.
        value = littleEndianBytes(quint64(NumberEditor::value(editor)), v->value.size());
    } else if (d.format() == ParamDescriptor::Hex) {
        // Digits only, without a prefix: 255 goes out as "ff".
        value = QString::number(quint64(NumberEditor::value(editor)), 16);
    } else if (qobject_cast<QDoubleSpinBox *>(editor)) {
        // The product can fall just short of a whole number: 0.29 * 100 gives 28.999999999999996,
        // which rounding restores to 29.
        value = std::round(NumberEditor::value(editor) * NumberEditor::shownFactor(d));
    } else {
        value = int(NumberEditor::value(editor));
    }
    model->setData(index, value, Qt::EditRole);
}

void InputDataDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
