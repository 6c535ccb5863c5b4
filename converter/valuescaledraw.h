#ifndef VALUESCALEDRAW_H
#define VALUESCALEDRAW_H

#include <qwt_scale_draw.h>

// Labels the value scale of a curve that the history viewer draws divided
// by a factor: a tick at v reads v × factor, the curve's real value, in the
// 'g' form with six significant digits. GUI thread.
class ValueScaleDraw : public QwtScaleDraw
{
public:
    explicit ValueScaleDraw(double factor);

    QwtText label(double value) const override;
    double scaleFactor() const { return factor; }

private:
    double factor;
};

#endif
