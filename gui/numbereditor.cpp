/*
 * Turns a parameter's format, scale and byte length into a spin box, and the box's content back
 * into a raw number. A Spec from specFor, whose bounds a caller may replace, goes to create; load
 * then fills the box and records its state, so that changedSinceLoaded can tell whether rawValue
 * needs to be written back. That state lives on the widget itself as a dynamic property, so
 * nothing is kept here between calls. Limits and values pass through double, so whole numbers
 * beyond 2^53 may be rounded.
 */
#include "gui/numbereditor.h"

#include "engine/paramdescriptor.h"
#include "engine/rawnumber.h"
#include "gui/binspinbox.h"
#include "gui/hexspinbox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMetaProperty>
#include <QVariant>

#include <climits>
#include <cmath>

namespace NumberEditor {

namespace {

const char loadedProperty[] = "loadedState";

bool fitsInt(double v)
{
    // Both int bounds are exact in a double, so nothing is lost at the edges.
    return v >= double(INT_MIN) && v <= double(INT_MAX);
}

QVariant editorState(const QWidget *editor)
{
    // A combo box's user property is its text; two entries may share one.
    if (auto combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentIndex();
    // For a spin box this is its number, for a line edit its text; typing the loaded content again
    // therefore counts as no change.
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user.read(editor) : QVariant();
}

} // namespace

Spec specFor(const ParamDescriptor &d)
{
    Spec spec;
    if (d.format() == ParamDescriptor::Bin)
        spec.kind = Spec::Bin;
    else if (d.format() == ParamDescriptor::Hex)
        spec.kind = Spec::Hex;
    else if (d.scale != 0)
        spec.kind = Spec::Floating;
    if (spec.kind == Spec::Floating) {
        // Scale 2 shows two decimals and steps by 0.01; a negative scale has no decimals but a
        // larger step, 10 for scale -1.
        spec.decimals = qMax(0, int(d.scale));
        spec.step = 1.0 / scaleFactor(d.scale);
    }
    // Two bytes at scale 1 reach 65535 / 10 = 6553.5; in hexadecimal they reach 65535 whatever the
    // scale.
    spec.maximum = byteLengthMaximum(d.byteLength()) / shownFactor(d);
    return spec;
}

int baseOf(const ParamDescriptor &d)
{
    return d.format() == ParamDescriptor::Bin ? 2 : d.format() == ParamDescriptor::Hex ? 16 : 10;
}

double shownFactor(const ParamDescriptor &d)
{
    return baseOf(d) == 10 ? scaleFactor(d.scale) : 1;
}

QWidget *create(const Spec &spec, QWidget *parent)
{
    const bool wide = !fitsInt(spec.minimum) || !fitsInt(spec.maximum);
    if (spec.kind == Spec::Floating || (spec.kind == Spec::Integer && wide)) {
        auto box = new QDoubleSpinBox(parent);
        // Decimals come before the range: the box rounds its bounds to the decimals it has at that
        // moment, two by default, which would spoil a maximum of 65.535.
        box->setDecimals(spec.decimals);
        box->setRange(spec.minimum, spec.maximum);
        box->setSingleStep(spec.step);
        return box;
    }
    QSpinBox *box = spec.kind == Spec::Bin   ? new BinSpinBox(parent)
                    : spec.kind == Spec::Hex ? static_cast<QSpinBox *>(new HexSpinBox(parent))
                                             : new QSpinBox(parent);
    // Binary and hexadecimal boxes come here however wide their range, so the bounds are clamped:
    // the 4294967295 of four bytes becomes 2147483647.
    box->setRange(int(qBound(double(INT_MIN), spec.minimum, double(INT_MAX))),
                  int(qBound(double(INT_MIN), spec.maximum, double(INT_MAX))));
    box->setSingleStep(1);
    return box;
}

double readText(const QString &text, int base)
{
    bool ok = false;
    if (base == 10) {
        const double v = text.trimmed().toDouble(&ok);
        return ok ? v : 0;
    }
    const quint64 v = text.trimmed().toULongLong(&ok, base);
    return ok ? double(v) : 0;
}

double rawNumber(const QByteArray &bytes, bool isSigned)
{
    const int n = qMin(bytes.size(), 8);
    const quint64 v = littleEndianPrefix(bytes.constData(), n);
    // Without bytes there is no sign bit, and the shift below would be by -1.
    if (!isSigned || n == 0)
        return double(v);
    if (n == 8)
        return double(qint64(v));
    const quint64 signBit = quint64(1) << (8 * n - 1);
    // For the single byte 0xFF the sign bit 0x80 is set, giving 255 - 256 = -1; 0x7F stays 127.
    return v & signBit ? double(qint64(v) - qint64(signBit << 1)) : double(v);
}

double byteLengthMaximum(int bytes)
{
    return std::pow(2.0, 8.0 * bytes) - 1;
}

double scaleFactor(int scale)
{
    return std::pow(10.0, scale);
}

void rawRange(const ParamDescriptor &d, double *low, double *high)
{
    const int b = d.byteLength();
    if (d.isSigned() && d.format() != ParamDescriptor::Bin &&
        d.format() != ParamDescriptor::Hex && b > 0) {
        *high = std::pow(2.0, 8.0 * b - 1) - 1;
        *low = -*high - 1;
        return;
    }
    *low = 0;
    *high = byteLengthMaximum(b);
}

void load(QWidget *editor, double v)
{
    if (auto box = qobject_cast<QSpinBox *>(editor)) {
        const int i = int(qBound(double(INT_MIN), std::round(v), double(INT_MAX)));
        // setValue clamps to the range, so the range has to widen first, or a stored value outside
        // the limits would be shown altered.
        box->setRange(qMin(box->minimum(), i), qMax(box->maximum(), i));
        box->setValue(i);
    } else if (auto box = qobject_cast<QDoubleSpinBox *>(editor)) {
        box->setRange(qMin(box->minimum(), v), qMax(box->maximum(), v));
        box->setValue(v);
    }
    // Marked last, so the state compared later is what the box made of the value, its rounding
    // included.
    markLoaded(editor);
}

double value(const QWidget *editor)
{
    if (auto box = qobject_cast<const QSpinBox *>(editor))
        return box->value();
    if (auto box = qobject_cast<const QDoubleSpinBox *>(editor))
        return box->value();
    return 0;
}

QVariant rawValue(const QWidget *editor, double factor)
{
    if (auto box = qobject_cast<const QSpinBox *>(editor))
        return box->value();
    // Rounding removes the error of the product: 0.29 * 100 comes out just below 29 and must give
    // raw 29.
    const double raw = std::round(value(editor) * factor);
    if (factor == 1)
        return qlonglong(raw);
    return raw;
}

void markLoaded(QWidget *editor)
{
    editor->setProperty(loadedProperty, editorState(editor));
}

bool changedSinceLoaded(const QWidget *editor)
{
    return editorState(editor) != editor->property(loadedProperty);
}

} // namespace NumberEditor
