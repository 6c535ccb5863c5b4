/*
 * Checks the numbers and texts a history plot is drawn from, from axis labels and curve factors to
 * the points of a curve. A slot whose name ends in _data fills a table, and QtTest runs the slot
 * of the same name once for each of its rows. Times on the x axis are seconds from
 * historyBaseTime(), which the expected texts place at Moscow's local midnight of 1 January 1970,
 * so a stored time stamp of 0 lies at x = 10800. curvePoints and visiblePoints take the longest
 * path: SQL text becomes a database file, ParamItemModelDB queries it, and HistoryCurveData reads
 * its points through a pointer to that model.
 */
#include "converter/historycurvedata.h"
#include "converter/paramitemmodeldb.h"
#include "converter/plotscaling.h"
#include "converter/timeplotpicker.h"
#include "converter/timeplotzoomer.h"
#include "converter/timescaledraw.h"
#include "converter/valuescaledraw.h"
#include "converter/historytime.h"
#include "exportfixture.h"
#include "tests/support/guitestmain.h"

#include <QTemporaryDir>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

// The plot's helpers: axis and tracker texts, the scale arithmetic, and the
// curve points read from a history model.
class TestHistoryPlot : public QObject
{
    Q_OBJECT
private slots:
    void timeLabels_data();
    void timeLabels();
    void valueLabels_data();
    void valueLabels();
    void trackerTexts_data();
    void trackerTexts();
    void trackerTextOfAPixel();
    void curveFactors_data();
    void curveFactors();
    void autoThinning_data();
    void autoThinning();
    void sliderUnits_data();
    void sliderUnits();
    void colours();
    void curvePoints();
    void visiblePoints_data();
    void visiblePoints();
};

namespace {
const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

// In the 2012 row, 1328086800 less the 10800 s of the base is 06:00 UTC on 1 February, and UTC+4
// makes it 10:00. The row of 2063 is back at UTC+3, so 12:00 UTC reads 15:00; its value is above
// 2^31, beyond a signed 32-bit count of seconds. Fractions are cut toward 0, so -0.5 reads
// 00:00:00 and not the last second of 1969.
void TestHistoryPlot::timeLabels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("the base") << 0.0 << "01.01.70 00:00:00";
    QTest::newRow("fraction cut off") << 86399.9 << "01.01.70 23:59:59";
    QTest::newRow("just below the base") << -0.5 << "01.01.70 00:00:00";
    QTest::newRow("2012, Moscow at UTC+4") << 1328086800.0 << "01.02.12 10:00:00";
    QTest::newRow("after 2038") << 2947935600.0 << "01.06.63 15:00:00";
    QTest::newRow("not finite") << inf << "";
}

void TestHistoryPlot::timeLabels()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const TimeScaleDraw draw(historyBaseTime());
    QCOMPARE(draw.label(value).text(), text);
}

// The label is the axis value times the factor, 2 * 5 = 10 or 150 * 0.01 = 1.5, which undoes the
// division HistoryCurveData applies to a curve's values. Six significant digits remain, so 1234567
// turns to exponent form.
void TestHistoryPlot::valueLabels_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("factor 5") << 5.0 << 2.0 << "10";
    QTest::newRow("factor 0.01") << 0.01 << 150.0 << "1.5";
    QTest::newRow("six digits") << 1.0 << 1234567.0 << "1.23457e+06";
}

void TestHistoryPlot::valueLabels()
{
    QFETCH(double, factor);
    QFETCH(double, value);
    QFETCH(QString, text);
    const ValueScaleDraw draw(factor);
    QCOMPARE(draw.label(value).text(), text);
}

// A horizontal line marks only a value and a vertical line only a time, so their texts leave the
// other part out. The x of 3600.5 is one hour after local midnight, and its half second is
// dropped.
void TestHistoryPlot::trackerTexts_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("text");
    QTest::newRow("cross") << int(QwtPicker::CrossRubberBand) << "01:00:00 01.01.1970, 12.25";
    QTest::newRow("rectangle") << int(QwtPicker::RectRubberBand) << "01:00:00 01.01.1970, 12.25";
    QTest::newRow("horizontal line") << int(QwtPicker::HLineRubberBand) << "12.25";
    QTest::newRow("vertical line") << int(QwtPicker::VLineRubberBand) << "01:00:00 01.01.1970";
}

void TestHistoryPlot::trackerTexts()
{
    QFETCH(int, band);
    QFETCH(QString, text);
    QwtPlot plot;
    TimePlotPicker picker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand,
                          QwtPicker::AlwaysOn, plot.canvas());
    TimePlotZoomer zoomer(QwtPlot::xBottom, QwtPlot::yLeft, plot.canvas());
    // The band is set after construction, so the text must follow the band in force at the time of
    // the call and not the one passed to the constructor.
    picker.setRubberBand(QwtPicker::RubberBand(band));
    zoomer.setRubberBand(QwtPicker::RubberBand(band));
    QCOMPARE(picker.trackerTextF(QPointF(3600.5, 12.25)).text(), text);
    QCOMPARE(zoomer.trackerTextF(QPointF(3600.5, 12.25)).text(), text);
}

void TestHistoryPlot::trackerTextOfAPixel()
{
    QwtPlot plot;
    plot.resize(600, 400);
    plot.setAxisScale(QwtPlot::xBottom, 0, 7200);
    plot.setAxisScale(QwtPlot::yLeft, 0, 100);
    plot.show();
    // The canvas has its final size, and its scale maps their final pixel range, only after the
    // window has been laid out and shown. Without the wait and the replot, invTransform could work
    // on maps that do not match the canvas.
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
    TimePlotPicker picker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand,
                          QwtPicker::AlwaysOn, plot.canvas());
    TimePlotZoomer zoomer(QwtPlot::xBottom, QwtPlot::yLeft, plot.canvas());
    const QPoint pixel(plot.canvas()->width() / 2, plot.canvas()->height() / 3);
    const QPointF point(plot.canvasMap(QwtPlot::xBottom).invTransform(pixel.x()),
                        plot.canvasMap(QwtPlot::yLeft).invTransform(pixel.y()));
    // A check on the set-up itself: the middle of an axis from 0 to 7200 must come out near 3600.
    // Two equal texts from an unscaled map would otherwise prove nothing.
    QVERIFY(point.x() > 3000 && point.x() < 4200);
    QCOMPARE(picker.trackerText(pixel).text(), picker.trackerTextF(point).text());
    QCOMPARE(zoomer.trackerText(pixel).text(), picker.trackerTextF(point).text());
}

// The factor is the ratio peak / firstPeak brought to 1, 2 or 5 times a power of ten. 250 / 100 =
// 2.5 gives 2, 3.4 gives 5, 6.9 still gives 5 and 7 gives 10; 2300 gives 2000. A ratio that is
// zero, negative or not finite falls back to 1, as does a first peak of 0. The last row has a
// ratio of 3e-310, below the normal range of double, and still expects 2e-310.
void TestHistoryPlot::curveFactors_data()
{
    QTest::addColumn<double>("peak");
    QTest::addColumn<double>("firstPeak");
    QTest::addColumn<double>("factor");
    QTest::newRow("3.4 times") << 3.4 << 1.0 << 5.0;
    QTest::newRow("0.012 times") << 0.012 << 1.0 << 0.01;
    QTest::newRow("1.5 times") << 150.0 << 100.0 << 1.0;
    QTest::newRow("2.5 times") << 250.0 << 100.0 << 2.0;
    QTest::newRow("6.9 times") << 69.0 << 10.0 << 5.0;
    QTest::newRow("7 times") << 70.0 << 10.0 << 10.0;
    QTest::newRow("exactly 10 times") << 100.0 << 10.0 << 10.0;
    QTest::newRow("2300 times") << 2300.0 << 1.0 << 2000.0;
    QTest::newRow("first peak 0") << 5.0 << 0.0 << 1.0;
    QTest::newRow("ratio 0") << 0.0 << 5.0 << 1.0;
    QTest::newRow("negative ratio") << -5.0 << 5.0 << 1.0;
    QTest::newRow("infinite peak") << inf << 5.0 << 1.0;
    QTest::newRow("no peak") << notANumber << 5.0 << 1.0;
    QTest::newRow("no first peak") << 5.0 << -inf << 1.0;
    QTest::newRow("tiny ratio") << 3e-300 << 1e10 << 2e-310;
}

void TestHistoryPlot::curveFactors()
{
    QFETCH(double, peak);
    QFETCH(double, firstPeak);
    QFETCH(double, factor);
    const double got = curveFactor(peak, firstPeak);
    // The tolerance is relative to the expected factor, because the factors run from 2e-310 to
    // 2000 and one absolute bound could not serve both ends.
    QVERIFY2(std::fabs(got - factor) <= 1e-9 * factor, qPrintable(QString::number(got)));
}

// The result fits about 500 points into the window. 10000 rows over ten days put 1000 into a
// one-day window, hence 2. A window longer than the data counts only as long as the data: 360000
// rows in one hour give 360000 / 500 = 720, and 720 rows give 1. Less than 1 is not returned, and
// a span of 0 gives 1 as well.
void TestHistoryPlot::autoThinning_data()
{
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<double>("window");
    QTest::addColumn<double>("span");
    QTest::addColumn<int>("thinning");
    QTest::newRow("10000 rows over 10 days, 1-day window") << qint64(10000) << 86400.0 << 864000.0 << 2;
    QTest::newRow("100 rows over 10 days") << qint64(100) << 86400.0 << 864000.0 << 1;
    QTest::newRow("one time stamp") << qint64(500000) << 86400.0 << 0.0 << 1;
    QTest::newRow("1 h of data in the 7-day window keeps every row")
        << qint64(720) << 604800.0 << 3600.0 << 1;
    QTest::newRow("dense hour in the 7-day window") << qint64(360000) << 604800.0 << 3600.0 << 720;
    QTest::newRow("beyond int") << qint64(1) << 1e300 << 1e-300 << 1;
}

void TestHistoryPlot::autoThinning()
{
    QFETCH(qint64, rows);
    QFETCH(double, window);
    QFETCH(double, span);
    QFETCH(int, thinning);
    // The leading :: is needed, since the slot of the same name hides the free function inside the
    // class. The span is added to a start of 1000, so the function has to use the difference of
    // the two times.
    QCOMPARE(::autoThinning(rows, window, 1000.0, 1000.0 + span), thinning);
}

void TestHistoryPlot::sliderUnits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("units");
    QTest::newRow("cut toward 0") << 1.9 << 1;
    QTest::newRow("negative cut toward 0") << -1.9 << -1;
    QTest::newRow("too large") << 1e300 << INT_MAX;
    QTest::newRow("infinitely small") << -inf << INT_MIN;
    QTest::newRow("not a number") << notANumber << 0;
}

// Values outside int are held at INT_MIN or INT_MAX and NaN becomes 0, because converting such a
// double to int directly is undefined in C++.
void TestHistoryPlot::sliderUnits()
{
    QFETCH(double, value);
    QFETCH(int, units);
    QCOMPARE(::sliderUnits(value), units);
}

void TestHistoryPlot::colours()
{
    // Seeding twice with the same number makes curveColours() draw the same sequence as the three
    // calls here. The test therefore depends on the table using std::rand and on nothing drawing
    // between the second seed and the call.
    std::srand(1);
    const int first[3] = {std::rand(), std::rand(), std::rand()};
    std::srand(1);
    const QVector<QColor> table = curveColours();
    QCOMPARE(table.size(), 50);
    const QVector<QColor> named = {Qt::white, Qt::blue,      Qt::yellow,   Qt::red,
                                   Qt::green, Qt::cyan,      Qt::darkGreen, Qt::magenta,
                                   Qt::darkGray, Qt::darkRed, Qt::darkMagenta};
    QCOMPARE(table.mid(0, 11), named);
    // Blue, green, red from three draws, each spread over 20 ... 240.
    auto channel = [](int r) { return int(220.0 * r / RAND_MAX + 20); };
    // Entry 11 is the first drawn colour, after the 11 named ones. Its first draw is blue and its
    // third red, so the draws go into QColor in reverse.
    QCOMPARE(table[11], QColor(channel(first[2]), channel(first[1]), channel(first[0])));
    for (const QColor &colour : table.mid(11)) {
        QCOMPARE(colour.alpha(), 255);
        for (int c : {colour.red(), colour.green(), colour.blue()})
            QVERIFY2(c >= 20 && c <= 240, qPrintable(colour.name()));
    }
}

namespace {

// Parameter A (column 1): 10 at row 1, 20 at row 4, inf at row 6; B
// (column 2): 200 from row 0. Rows are 10 s apart.
const QByteArray curveCase = "insert into parameters values(0, 'A', 1), (1, 'B', 1);\n"
                             "insert into data values(1, 0, 200), (0, 10, 10), (1, 20, 200),"
                             " (1, 30, 200), (0, 40, 20), (1, 50, 200), (0, 60, 9e999),"
                             " (1, 70, 200);";

} // namespace

// A row without a sample of its own shows the parameter's last earlier value, and 0 before the
// first one. For A the eight rows therefore hold 0, 10, 10, 10, 20, 20, inf, inf.
void TestHistoryPlot::curvePoints()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("curve.sqlite");
    QVERIFY(buildHistoryDatabase(path, curveCase).isEmpty());
    ParamItemModelDB model;
    model.query(path);
    QCOMPARE(model.rowCount(), 8);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("B")); // B leads

    // A at every third row, divided by 5; the infinite value drawn as 0.
    HistoryCurveData a(&model, 2, 3, 5.0);
    // A step of 3 over eight rows takes rows 0, 3 and 6. Row 3 holds the 10 from row 1, and 10 / 5
    // = 2 is plotted.
    QCOMPARE(a.size(), size_t(3));
    QCOMPARE(a.sample(0), QPointF(10800, 0));
    QCOMPARE(a.sample(1), QPointF(10830, 2));
    QCOMPARE(a.sample(2), QPointF(10860, 0));
    double low = 0;
    double high = 0;
    // The range covers the plotted rows only and is given before the division, so the top is 10
    // and not 2.
    QVERIFY(a.finiteRange(&low, &high));
    QCOMPARE(low, 0.0);
    QCOMPARE(high, 10.0); // 20 sits at rows 4 and 5 only: never plotted
    HistoryCurveData every(&model, 2, 1, 1.0);
    QVERIFY(every.finiteRange(&low, &high));
    QCOMPARE(low, 0.0); // row 0, before A's first sample
    QCOMPARE(high, 20.0);
    QCOMPARE(every.size(), size_t(8));
    QCOMPARE(every.sample(7), QPointF(10870, 0));
    QCOMPARE(every.sample(5), QPointF(10850, 20));

    // A step beyond the row count still leaves row 0, so a curve over a filled table is not empty.
    HistoryCurveData b(&model, 1, 100, 1.0);
    QCOMPARE(b.size(), size_t(1));
    QVERIFY(b.finiteRange(&low, &high));
    QCOMPARE(low, 200.0);
    QCOMPARE(high, 200.0);
}

// Points lie at 10800, 10810 and so on to 10870. The range takes the points inside the window,
// edges included, and one neighbour on each side, so that lines run on to the border: 10820 to
// 10840 holds points 2 to 4 and gives 1 to 5. A window that misses the data has no range, marked
// here by -1.
void TestHistoryPlot::visiblePoints_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("all") << 0.0 << 20000.0 << 0 << 7;
    QTest::newRow("inner window, one more on each side") << 10825.0 << 10845.0 << 2 << 5;
    QTest::newRow("between two points") << 10812.0 << 10818.0 << 1 << 2;
    QTest::newRow("edges on points") << 10820.0 << 10840.0 << 1 << 5;
    QTest::newRow("left of the data") << 0.0 << 10000.0 << -1 << -1;
    QTest::newRow("right of the data") << 10871.0 << 20000.0 << -1 << -1;
}

void TestHistoryPlot::visiblePoints()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(int, from);
    QFETCH(int, to);
    QTemporaryDir dir;
    const QString path = dir.filePath("curve.sqlite");
    QVERIFY(buildHistoryDatabase(path, curveCase).isEmpty());
    ParamItemModelDB model;
    model.query(path);
    const HistoryCurveData a(&model, 2, 1, 1.0);
    int first = -1;
    int last = -1;
    QCOMPARE(a.indexRange(left, right, &first, &last), from >= 0);
    if (from >= 0) {
        QCOMPARE(first, from);
        QCOMPARE(last, to);
    }
}

TERVANE_GUITEST_MAIN(TestHistoryPlot)
#include "tst_historyplot.moc"
