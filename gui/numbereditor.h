#ifndef NUMBEREDITOR_H
#define NUMBEREDITOR_H

#include <QByteArray>
#include <QString>
#include <QVariant>

class ParamDescriptor;
class QWidget;

// What the value editors of the parameter tables share: the spin box a
// parameter's format and scale call for and its range, the raw numbers of
// byte lengths, and whether the user changed an editor since it was loaded
// (an editor that only was opened and closed must not write anything back).
// Shown values are raw values divided by 10^scale. GUI thread only.
namespace NumberEditor {

struct Spec
{
    // Bin and Hex: base-2 and base-16 spin boxes; Integer: a decimal spin
    // box, or a floating-point one without decimals when the range does not
    // fit an int; Floating: a floating-point spin box.
    enum Kind { Bin, Hex, Integer, Floating };
    Kind kind = Integer;
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    int decimals = 0;
};

// The editor kind, step (10^-scale) and decimals for a parameter's value,
// with the range 0 to the byte-length maximum in shown units.
Spec specFor(const ParamDescriptor &d);
// The base a parameter's texts are written in: 2, 16, or 10 for decimal.
int baseOf(const ParamDescriptor &d);
// Shown value = raw / shownFactor: 10^scale for a decimal parameter, 1 for
// binary and hexadecimal ones, whose digits are shown as they stand.
double shownFactor(const ParamDescriptor &d);
QWidget *create(const Spec &spec, QWidget *parent);

// A limit or value text read in base (10 also reads fractions); a text that
// is no number there, or none, reads 0.
double readText(const QString &text, int base);
// The first bytes, at most 8, of a little-endian value; sign-extended from
// its own length when isSigned.
double rawNumber(const QByteArray &bytes, bool isSigned);
// 2^(8*bytes) - 1, the largest raw value of that many bytes.
double byteLengthMaximum(int bytes);
// 10^scale, for negative scales too: shown value = raw / scaleFactor.
double scaleFactor(int scale);
// The raw range a value of d can take: two's-complement bounds for a
// signed decimal parameter, else 0 to the byte-length maximum.
void rawRange(const ParamDescriptor &d, double *low, double *high);

// Sets a spin box to value, widening its range when the value lies outside,
// and marks the editor loaded.
void load(QWidget *editor, double value);
double value(const QWidget *editor);
// The editor's value in raw units, as the descriptor table and the pair
// editor take it: an int from an integer spin box, otherwise value * factor
// rounded to a whole raw unit (a floating-point number when factor is not 1).
QVariant rawValue(const QWidget *editor, double factor);

// Remembers what the editor shows now as its loaded state.
void markLoaded(QWidget *editor);
bool changedSinceLoaded(const QWidget *editor);

} // namespace NumberEditor

#endif
