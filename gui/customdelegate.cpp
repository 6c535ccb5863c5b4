/*
 * Drives cell editing from a table with one entry per column, which fixes the editor kind, its
 * range and its choices. The view calls createEditor(), then setEditorData(), which fills the
 * editor and marks that state as loaded, and at the end setModelData(), which writes only if the
 * editor has changed since. Limits bypass the index's edit data and are read from the descriptor
 * itself. The register editor is a separate window, so its lifetime, position and closing are
 * handled apart from the in-cell editors.
 */
#include "gui/customdelegate.h"

#include "engine/paramdescriptor.h"
#include "gui/cursorplacement.h"
#include "gui/editableparammodel.h"
#include "gui/hybridwidget.h"
#include "gui/numbereditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>

namespace {

enum Kind { Line, Spin, Combo, Check, Limit, Registers };

// What one column needs for its editor. The range is used by Spin alone, the entries and fallback
// by Combo alone.
struct Column
{
    Kind kind;
    int minimum;
    int maximum;
    // Combo boxes: the entries, and the one chosen when the data matches none.
    QStringList entries;
    int fallback;
};

const QVector<Column> &columns()
{
    // Looked up by column number, so the rows must stay in the model's column order. The combo
    // entries come from the model itself, which keeps their positions equal to those its setData()
    // expects.
    static const QVector<Column> table = {
        {Line, 0, 0, {}, 0},                               // name
        {Limit, 0, 0, {}, 0},                              // minimum
        {Limit, 0, 0, {}, 0},                              // maximum
        {Line, 0, 0, {}, 0},                               // unit
        {Spin, 0, 100, {}, 0},                             // digits
        {Spin, 0, 100, {}, 0},                             // bytes
        {Spin, 0, 99999, {}, 0},                           // identifier
        {Combo, 0, 0, EditableParamModel::choices(7), 0},  // access
        {Check, 0, 0, {}, 0},                              // sign
        {Spin, -99, 99, {}, 0},                            // decimal point
        {Combo, 0, 0, EditableParamModel::choices(10), 2}, // format, DEC for others
        {Registers, 0, 0, {}, 0},                          // registers
    };
    return table;
}

const Column *columnOf(const QModelIndex &index)
{
    const int c = index.column();
    return c >= 0 && c < columns().size() ? &columns()[c] : nullptr;
}

const ParamDescriptor *descriptorOf(const QModelIndex &index)
{
    // The cast is unchecked: the index must come from a model that stores a ParamDescriptor
    // pointer there, and the descriptor must still exist.
    return static_cast<const ParamDescriptor *>(index.internalPointer());
}

QString limitText(const ParamDescriptor &d, int column)
{
    return column == 1 ? d.minText() : d.maxText();
}

} // namespace

CustomDelegate::CustomDelegate(QObject *parent) : QItemDelegate(parent) {}

QWidget *CustomDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    const Column *column = columnOf(index);
    if (!column)
        return nullptr;
    switch (column->kind) {
    case Spin: {
        auto box = new QSpinBox(parent);
        box->setRange(column->minimum, column->maximum);
        return box;
    }
    case Combo: {
        auto box = new QComboBox(parent);
        box->addItems(column->entries);
        return box;
    }
    case Check:
        return new QCheckBox(parent);
    case Limit:
        // Without a descriptor there is no format or scale to build the box from, so the cell gets
        // no editor.
        if (const ParamDescriptor *d = descriptorOf(index))
            return NumberEditor::create(NumberEditor::specFor(*d), parent);
        return nullptr;
    case Registers: {
        // A window of its own; it goes when the view closes it, or with the
        // view when the view goes first.
        auto window = new HybridWidget;
        // The window has no parent widget to delete it. Being the context object of this
        // connection, it also ends the connection when it goes first, so it is not deleted twice.
        if (parent)
            connect(parent, &QObject::destroyed, window, [window] { delete window; });
        return window;
    }
    case Line:
        break;
    }
    return new QLineEdit(parent);
}

void CustomDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const Column *column = columnOf(index);
    if (!column)
        return;
    const QVariant data = index.data(Qt::EditRole);
    switch (column->kind) {
    case Line:
        qobject_cast<QLineEdit *>(editor)->setText(data.toString());
        break;
    case Spin:
        qobject_cast<QSpinBox *>(editor)->setValue(data.toInt());
        break;
    case Combo: {
        auto box = qobject_cast<QComboBox *>(editor);
        // A format text outside the list gives -1 here, and the fallback 2 then selects DEC.
        const int at = column->entries.indexOf(data.toString());
        box->setCurrentIndex(at >= 0 ? at : column->fallback);
        break;
    }
    case Check:
        qobject_cast<QCheckBox *>(editor)->setChecked(data.toBool());
        break;
    case Limit:
        if (const ParamDescriptor *d = descriptorOf(index))
            NumberEditor::load(editor, NumberEditor::readText(limitText(*d, index.column()),
                                                              NumberEditor::baseOf(*d)));
        return;
    case Registers:
        qobject_cast<HybridWidget *>(editor)->setValue(data.toMap());
        CursorPlacement::moveToCursor(editor);
        break;
    }
    // Must follow the filling above, or the loaded value itself would count as a change by the
    // user.
    NumberEditor::markLoaded(editor);
}

void CustomDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    const Column *column = columnOf(index);
    // This also protects data the editor could not show exactly: an unknown access text appears as
    // the fallback "R", but is not replaced by it unless the user picks something.
    if (!column || !NumberEditor::changedSinceLoaded(editor))
        return;
    QVariant value;
    switch (column->kind) {
    case Line:
        value = qobject_cast<QLineEdit *>(editor)->text();
        break;
    case Spin:
        value = qobject_cast<QSpinBox *>(editor)->value();
        break;
    case Combo:
        // The model takes the position, not the text: "RW" is handed over as 2.
        value = qobject_cast<QComboBox *>(editor)->currentIndex();
        break;
    case Check:
        value = qobject_cast<QCheckBox *>(editor)->isChecked();
        break;
    case Limit:
        if (const ParamDescriptor *d = descriptorOf(index))
            value = NumberEditor::rawValue(editor, NumberEditor::shownFactor(*d));
        break;
    case Registers:
        value = qobject_cast<HybridWidget *>(editor)->value();
        break;
    }
    // The value stays invalid when a limit has no descriptor, and the model is then left alone.
    if (value.isValid())
        model->setData(index, value, Qt::EditRole);
}

void CustomDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                          const QModelIndex &) const
{
    // The register window keeps the place it was moved to (at the cursor,
    // whole on the screen); a cell's position means nothing on the screen.
    if (editor->isWindow())
        editor->resize(option.rect.size());
    else
        editor->setGeometry(option.rect);
}

bool CustomDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Turning to another window ends the register window as its close
    // button does, wherever its focus was (the base class looks at focus
    // only, and not at a field inside the window).
    auto window = qobject_cast<HybridWidget *>(object);
    // The visibility test keeps a window that is already hidden from being committed and closed
    // again by a late deactivation.
    if (window && event->type() == QEvent::WindowDeactivate && window->isVisible()) {
        // Commit comes before close, since the view reads the editor's value on this signal and
        // may dispose of the editor on the next.
        emit commitData(window);
        emit closeEditor(window, NoHint);
        return false;
    }
    return QItemDelegate::eventFilter(object, event);
}
