#include "converter/historycurvedata.h"
#include "converter/paramitemmodeldb.h"
#include "exportfixture.h"
#include "tests/support/guitestmain.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

// A history curve draws only the points where its picture changes: the
// picture must be the one every plotted point gives.
class TestHistoryCurve : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void outlinePoints_data();
    void outlinePoints();
    void samePicture_data();
    void samePicture();
    void drawsItsChangesNotEveryRow();

private:
    QTemporaryDir dir;
    ParamItemModelDB small;
    ParamItemModelDB large;
};

namespace {

// Parameter A: 10 at row 1, 20 at row 4, inf at row 6; B: 200 from row 0.
// Rows are 10 s apart.
const QByteArray smallCase = "insert into parameters values(0, 'A', 1), (1, 'B', 1);\n"
                             "insert into data values(1, 0, 200), (0, 10, 10), (1, 20, 200),"
                             " (1, 30, 200), (0, 40, 20), (1, 50, 200), (0, 60, 9e999),"
                             " (1, 70, 200);";

// 400 rows 10 s apart, each with a sample of "saw"; "steps" holds each
// value for 37 rows, every second value as the one before; "gaps" has
// samples in two bursts only (far out of the value window, and not finite
// in between); "same" has three samples of one value.
const QByteArray largeCase =
    "insert into parameters values(0, 'saw', 1), (1, 'steps', 1), (2, 'gaps', 1),"
    " (3, 'same', 1);\n"
    "with recursive n(k) as (select 0 union all select k + 1 from n where k < 399)"
    " insert into data select 0, 10 * k, (k * 37) % 101 from n;\n"
    "with recursive n(k) as (select 3 union all select k + 37 from n where k < 360)"
    " insert into data select 1, 10 * k, 20 * ((k / 74) % 3) from n;\n"
    "insert into data values(2, 1000, 5000), (2, 1010, -300), (2, 1020, 9e999),"
    " (2, 1030, 7), (2, 3000, 60), (2, 3010, 60), (2, 3020, -5);\n"
    "insert into data values(3, 50, 42), (3, 500, 42), (3, 2500, 42);";

QPointF point(const ParamItemModelDB &model, int row, double value)
{
    return QPointF(model.timeValue(row), value);
}

// Counts the points the painter is given to draw.
class PointCounter : public QPaintEngine
{
public:
    PointCounter() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int count, PolygonDrawMode) override { points += count; }
    void drawPolygon(const QPoint *, int count, PolygonDrawMode) override { points += count; }
    void drawLines(const QLineF *, int count) override { points += 2 * count; }
    void drawLines(const QLine *, int count) override { points += 2 * count; }
    Type type() const override { return User; }

    int points = 0;
};

class CountingDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 300;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        default:
            return QPaintDevice::metric(metric);
        }
    }

    mutable PointCounter engine;
};

const QRectF canvas(0, 0, 400, 300);

QwtScaleMap scaleMap(double from, double to, double low, double high)
{
    QwtScaleMap map;
    map.setPaintInterval(from, to);
    map.setScaleInterval(low, high);
    return map;
}

// The curve drawn on the canvas for a time window and a value window.
void drawCurve(QPaintDevice *device, const QwtPlotCurve &curve, const QRectF &times,
               const QRectF &values, bool antialiased)
{
    QPainter painter(device);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    curve.drawSeries(&painter, scaleMap(canvas.left(), canvas.right(), times.left(), times.right()),
                     scaleMap(canvas.bottom(), canvas.top(), values.top(), values.bottom()),
                     canvas, 0, -1);
}

QImage picture(const QwtPlotCurve &curve, const QRectF &times, const QRectF &values,
               bool antialiased)
{
    QImage image(canvas.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    drawCurve(&image, curve, times, values, antialiased);
    return image;
}

int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

void TestHistoryCurve::initTestCase()
{
    // Qwt draws a long polyline in pieces of seven points, and where a
    // piece ends moves a pixel at a bend by one, whichever points it is
    // given: the pictures are compared as Qwt draws each in one piece.
    QwtPainter::setPolylineSplitting(false);
    QVERIFY(dir.isValid());
    const QString smallPath = dir.filePath("small.sqlite");
    QVERIFY(buildHistoryDatabase(smallPath, smallCase).isEmpty());
    small.query(smallPath);
    QCOMPARE(small.rowCount(), 8);
    QCOMPARE(small.headerData(1, Qt::Horizontal).toString(), QString("B")); // B leads
    const QString largePath = dir.filePath("large.sqlite");
    QVERIFY(buildHistoryDatabase(largePath, largeCase).isEmpty());
    large.query(largePath);
    QCOMPARE(large.rowCount(), 400);
    QCOMPARE(large.columnCount(), 5);
}

void TestHistoryCurve::cleanupTestCase()
{
    QwtPainter::setPolylineSplitting(true);
}

void TestHistoryCurve::outlinePoints_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("thinning");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QVector<QPointF>>("rowsAndValues");
    using Points = QVector<QPointF>;
    QTest::newRow("A: 0 before its first sample, held values end before the next one")
        << 2 << 1 << 1.0 << 0 << 7
        << Points{{0, 0}, {1, 10}, {3, 10}, {4, 20}, {5, 20}, {6, 0}, {7, 0}};
    QTest::newRow("A from inside a held value to inside the next")
        << 2 << 1 << 1.0 << 2 << 5 << Points{{2, 10}, {3, 10}, {4, 20}, {5, 20}};
    QTest::newRow("A within one held value") << 2 << 1 << 1.0 << 2 << 3
                                             << Points{{2, 10}, {3, 10}};
    QTest::newRow("A on one point") << 2 << 1 << 1.0 << 4 << 4 << Points{{4, 20}};
    QTest::newRow("B: one value throughout, its ends only")
        << 1 << 1 << 1.0 << 0 << 7 << Points{{0, 200}, {7, 200}};
    // Rows 0, 3 and 6: 20 (rows 4 and 5) is never plotted, inf is drawn 0.
    QTest::newRow("A every third row, divided by 5")
        << 2 << 3 << 5.0 << 0 << 2 << Points{{0, 0}, {3, 2}, {6, 0}};
}

void TestHistoryCurve::outlinePoints()
{
    QFETCH(int, column);
    QFETCH(int, thinning);
    QFETCH(double, factor);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QVector<QPointF>, rowsAndValues);
    QPolygonF expected;
    for (const QPointF &p : rowsAndValues)
        expected.append(point(small, int(p.x()), p.y()));
    const HistoryCurveData data(&small, column, thinning, factor);
    QCOMPARE(data.outline(from, to), expected);
}

void TestHistoryCurve::samePicture_data()
{
    QTest::addColumn<int>("thinning");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QRectF>("times"); // from the first row's time on
    QTest::addColumn<QRectF>("values");
    QTest::addColumn<bool>("antialiased");
    const QRectF all(-100, 0, 4200, 0);
    const QRectF inner(1005, 0, 1020, 0);
    const QRectF wide(-50, -20, 0, 170);
    QTest::newRow("all rows") << 1 << 1.0 << all << wide << false;
    QTest::newRow("window inside held values") << 1 << 1.0 << inner << wide << false;
    QTest::newRow("narrow window") << 1 << 1.0 << QRectF(1995, 0, 30, 0) << wide << false;
    QTest::newRow("values cut at both sides") << 1 << 1.0 << all << QRectF(0, 5, 0, 30) << false;
    QTest::newRow("every third row") << 3 << 1.0 << all << wide << false;
    QTest::newRow("every seventh row, inner window") << 7 << 1.0 << inner << wide << false;
    QTest::newRow("divided by a factor") << 1 << 0.5 << inner << wide << false;
    QTest::newRow("antialiased") << 1 << 1.0 << all << wide << true;
    QTest::newRow("right of the data") << 1 << 1.0 << QRectF(5000, 0, 100, 0) << wide << false;
}

void TestHistoryCurve::samePicture()
{
    QFETCH(int, thinning);
    QFETCH(double, factor);
    QFETCH(QRectF, times);
    QFETCH(QRectF, values);
    QFETCH(bool, antialiased);
    times.translate(large.timeValue(0), 0);
    for (int column = 1; column < large.columnCount(); ++column) {
        // The picture of every plotted point is what Qwt draws of them.
        QwtPlotCurve every;
        every.setPen(QPen(Qt::yellow));
        every.setData(new HistoryCurveData(&large, column, thinning, factor));
        HistoryCurve outlined;
        outlined.setPen(QPen(Qt::yellow));
        outlined.setData(new HistoryCurveData(&large, column, thinning, factor));
        const QImage expected = picture(every, times, values, antialiased);
        const QImage drawn = picture(outlined, times, values, antialiased);
        QVERIFY2(drawn == expected, qPrintable(QString("column %1: %2 pixels differ")
                                                   .arg(column)
                                                   .arg(differingPixels(drawn, expected))));
    }
}

void TestHistoryCurve::drawsItsChangesNotEveryRow()
{
    const QRectF times(large.timeValue(0), 0, 4000, 0);
    const QRectF values(0, -20, 0, 170);
    // "same": three samples of one value over 400 rows, a line from its
    // first row to its last.
    HistoryCurve same;
    same.setData(new HistoryCurveData(&large, 4, 1, 1.0));
    QCOMPARE(large.headerData(4, Qt::Horizontal).toString(), QString("same"));
    CountingDevice device;
    drawCurve(&device, same, times, values, false);
    QVERIFY2(device.engine.points <= 4, qPrintable(QString::number(device.engine.points)));
    // "steps": eleven samples, two points each at most.
    HistoryCurve steps;
    steps.setData(new HistoryCurveData(&large, 2, 1, 1.0));
    QCOMPARE(large.headerData(2, Qt::Horizontal).toString(), QString("steps"));
    device.engine.points = 0;
    drawCurve(&device, steps, times, values, false);
    QVERIFY2(device.engine.points > 0 && device.engine.points <= 2 * 11 + 2,
             qPrintable(QString::number(device.engine.points)));
}

TERVANE_GUITEST_MAIN(TestHistoryCurve)
#include "tst_historycurve.moc"
