/*
 * Drives a QwtPlotView through its widgets and slots on SQLite history files and compares axes,
 * bars, dials, curves and boxes with numbers worked out by hand. series() writes the SQL,
 * database() turns it into a file, and open() gives the file to the view and runs the event loop
 * until the new model is in. init() and cleanup() hold a fresh window in m_view around a test.
 * Reads go on after setDB() returns, so a test that calls it directly and expects a read must wait
 * for isLoading() to end before it looks at the result.
 */
#include "converter/historytime.h"
#include "converter/paramitemmodeldb.h"
#include "converter/qwtplotview.h"
#include "converter/valuescaledraw.h"
#include "exportfixture.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/screenshot.h"
#include "tests/support/guitestmain.h"
#include "tests/support/widgetlookup.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDial>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_scaleitem.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <cmath>
#include <sys/stat.h>

// The history viewer's window on databases built by the sqlite3 program:
// its form, the state after a database is opened, the plot's scales,
// curves and value scales, zoom, and the faults it must not repeat.
class TestQwtPlotView : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared and takes a slot ending in _data as the row
    // table of its namesake. init() and cleanup() run around every row, so a row does not see what
    // the one before left in the window.
    void initTestCase();
    void init();
    void cleanup();
    void metaObjectSignatures();
    void formAfterConstruction();
    void databaseMode();
    void stateAfterOpening();
    void opensOnTheData_data();
    void opensOnTheData();
    void checkedBoxesShowCurvesAndScales();
    void allBoxTellsTheCurves_data();
    void allBoxTellsTheCurves();
    void valueSpanFollowsFirstColumn_data();
    void valueSpanFollowsFirstColumn();
    void laterCurvesAreScaled();
    void zoomModeAndNewModel();
    void zoomUnderSevenDaysStays();
    void autoScaleUsesTheDataSpan();
    void thinningByHandWaitsForAutoScaleOff();
    void verticalScrollMovesTheValueWindow();
    void barsAndViewAgree_data();
    void barsAndViewAgree();
    void dateRange();
    void scrollingMovesTheTable_data();
    void scrollingMovesTheTable();
    void missingFileAndBadDates();
    void nameOpensWhenEditingFinishes();
    void unreadableFileIsReported_data();
    void unreadableFileIsReported();
    void newerFileWins();
    void boxesOfALongRead();
    void closingDuringARead();
    void manyColumns();
    void columnFitsFewerBoxesAfterMany();
    void manyBoxesComeBetweenEvents();
    void busyBarOnlyWhenAReadLasts();
    void manyCurvesFitTheScreen();
    void fitsASmallScreen();
    void screenshots();

private:
    QString database(const QByteArray &sql);
    bool open(const QString &path);
    template <typename T> T *child(const char *name) const;
    QList<QwtPlotCurve *> curves() const;
    QList<QwtPlotScaleItem *> scaleItems() const;
    QList<QCheckBox *> curveBoxes() const;
    QCheckBox *allBox() const;
    QwtInterval axis(int id) const;

    // Goes with the databases in it when the test object is destroyed.
    QTemporaryDir m_dir;
    // Owned by the test: made in init(), deleted in cleanup(). A test that deletes the window
    // itself must set this to null.
    QwtPlotView *m_view = nullptr;
    // Numbers the database files, so that two made in one test do not overwrite each other.
    int m_serial = 0;
};

namespace {

// One sample every 60 s from 2026-03-10 00:00 Moscow time (21:00 UTC the
// day before) for the given number of minutes; values as SQL over k.
QByteArray series(int minutes, const QStringList &values, qint64 start = 1773090000)
{
    // Without the transaction SQLite would commit after each statement, 300 times for a file of
    // 150 columns.
    QByteArray sql = "begin;\n";
    for (int i = 0; i < values.size(); ++i)
        sql += QString("insert into parameters values(%1, 'P%1', 1);\n").arg(i).toUtf8();
    // k runs from 0 to minutes - 1: three minutes of "k" give 0, 1 and 2 at start, start + 60 and
    // start + 120. QString::arg() fills the lowest marker left, hence the order of the calls. A
    // remainder in a value needs the space after its percent sign: "k %3" would be taken for a
    // marker and swallow the start time.
    for (int i = 0; i < values.size(); ++i)
        sql += QString("with recursive n(k) as (select 0 union all select k + 1 from n where k < %1)"
                       " insert into data select %2, %4 + 60 * k, %3 from n;\n")
                   .arg(minutes - 1)
                   .arg(i)
                   .arg(values[i])
                   .arg(start)
                   .toUtf8();
    return sql + "commit;\n";
}

// 2026-03-10 00:00 Moscow as a history time (seconds since 1970 local).
const double dayStart = 1773090000.0 + 10800;

} // namespace

void TestQwtPlotView::initTestCase()
{
    // When this fails Qt Test runs none of the test functions, which would have nowhere to put
    // their databases.
    QVERIFY(m_dir.isValid());
}

void TestQwtPlotView::init()
{
    // The order matters to the tests: they check isVisible() and laid-out sizes, which tell
    // nothing before the window is shown, and they expect the ranges of database mode, which
    // setDbEnable() brings.
    m_view = new QwtPlotView;
    m_view->show();
    m_view->setDbEnable(true);
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestQwtPlotView::cleanup()
{
    // Deleting null does nothing, so a test that has already deleted the window and cleared the
    // pointer can end here like the others.
    delete m_view;
    m_view = nullptr;
}

QString TestQwtPlotView::database(const QByteArray &sql)
{
    // The SQL runs on a file that has the tables parameters and data already; series() therefore
    // just inserts, and the tests of unreadable files drop them.
    const QString path = m_dir.filePath(QString("db%1.sqlite").arg(++m_serial));
    // A failed build is printed and the path returned all the same, so that the reason stands in
    // the log next to the failure of the test that opens the file.
    const QString failure = buildHistoryDatabase(path, sql);
    if (!failure.isEmpty())
        qWarning("%s", qPrintable(failure));
    return path;
}

// True once loading is over and the model is another one than before. A read that fails keeps the
// old model, so this would wait out its 60 s and return false; tests of bad files call setDB()
// themselves. qWait() keeps the event loop running, which the view needs to take in a finished
// read.
bool TestQwtPlotView::open(const QString &path)
{
    ParamItemModelDB *before = m_view->currentModel();
    m_view->setDB(path);
    QElapsedTimer timer;
    timer.start();
    while (m_view->isLoading() || m_view->currentModel() == before) {
        if (timer.elapsed() > 60000)
            return false;
        QTest::qWait(5);
    }
    return true;
}

template <typename T> T *TestQwtPlotView::child(const char *name) const
{
    // The leading :: reaches the free function. Without it the name would be looked up in the
    // class first and find this very method, which takes one argument.
    return ::child<T>(m_view, name);
}

QList<QwtPlotCurve *> TestQwtPlotView::curves() const
{
    // The Rtti_PlotCurve filter is what makes the static_cast valid. The tests take index i as the
    // curve of box i, that is by place in the column order, which need not be the parameter's
    // number.
    QList<QwtPlotCurve *> list;
    for (QwtPlotItem *item : child<QwtPlot>("plot")->itemList(QwtPlotItem::Rtti_PlotCurve))
        list << static_cast<QwtPlotCurve *>(item);
    return list;
}

QList<QwtPlotScaleItem *> TestQwtPlotView::scaleItems() const
{
    // The first curve has no scale item, so index i here belongs to curve i + 1: three curves give
    // two items, and the second of them goes with box 2.
    QList<QwtPlotScaleItem *> list;
    for (QwtPlotItem *item : child<QwtPlot>("plot")->itemList(QwtPlotItem::Rtti_PlotScale))
        list << static_cast<QwtPlotScaleItem *>(item);
    return list;
}

// The curve boxes in the order they were made, without "Check//Uncheck all".
QList<QCheckBox *> TestQwtPlotView::curveBoxes() const
{
    // Boxes of the form such as updateCheckBox and autoScaleCheckBox have object names and drop
    // out by that, while the one for all curves is left out by its text. Giving the curve boxes
    // object names would leave this list empty.
    QList<QCheckBox *> boxes;
    for (QCheckBox *box : m_view->findChildren<QCheckBox *>())
        if (box->objectName().isEmpty() && box->text() != "Check//Uncheck all")
            boxes << box;
    return boxes;
}

QCheckBox *TestQwtPlotView::allBox() const
{
    for (QCheckBox *box : m_view->findChildren<QCheckBox *>())
        if (box->text() == "Check//Uncheck all")
            return box;
    return nullptr;
}

QwtInterval TestQwtPlotView::axis(int id) const
{
    return child<QwtPlot>("plot")->axisInterval(id);
}

void TestQwtPlotView::metaObjectSignatures()
{
    const QMetaObject *meta = m_view->metaObject();
    QStringList methods;
    // Starting at methodOffset() leaves out the methods of the base classes. moc puts signals
    // before slots and keeps the declared order within both, so a slot added, renamed or moved in
    // QwtPlotView changes the list compared here.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        methods << QString::fromLatin1(meta->method(i).methodSignature());
    QCOMPARE(methods, QStringList({"setFileADCname(QString)",
                                   "setDbEnable(bool)",
                                   "setADCfile()",
                                   "enableUpdateChanged(bool)",
                                   "barStart(int)",
                                   "barEnd(int)",
                                   "dispEdited()",
                                   "selectPoly(QPolygon)",
                                   "dateEdit()",
                                   "zoomed(QRectF)",
                                   "scalesRevis(double)",
                                   "updateData(QModelIndex,QModelIndex)",
                                   "updateDataAutoScale(bool)",
                                   "showCbhs(bool)",
                                   "horizontalSliderChange(int)",
                                   "verticalSliderChange(int)",
                                   "zoomEnable(bool)",
                                   "dialXchange(int)",
                                   "dialYchange(int)",
                                   "curvVisibleChanged(bool)",
                                   "setListViewVisible()",
                                   "checkAll(bool)",
                                   "setDB(QString)",
                                   "onOpenButtonClicked()"}));
    QCOMPARE(meta->method(meta->methodOffset()).methodType(), QMetaMethod::Signal);
}

void TestQwtPlotView::formAfterConstruction()
{
    // A second window, since the one from init() is already in database mode, where the dial has
    // other ranges and the file field is shown.
    QwtPlotView view;
    QCOMPARE(view.objectName(), QString("QwtPlotView"));
    QCOMPARE(view.windowTitle(), QString("QwtPlotModel"));
    QCOMPARE(view.styleSheet(), QString("background-color: rgb(0, 139, 0);\ncolor: rgb(200, 200, 0);"));
    auto *tabs = view.findChild<QTabWidget *>();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QString("Graphics"));
    QCOMPARE(tabs->tabText(1), QString("Table"));
    QCOMPARE(view.findChild<QLabel *>("label")->text(), QString("Y Scale"));
    QCOMPARE(view.findChild<QLabel *>("label_2")->text(), QString("X Scale"));
    auto *dialX = view.findChild<QDial *>("dialX");
    auto *dialY = view.findChild<QDial *>("dialY");
    QCOMPARE(dialX->size(), QSize(50, 50));
    // The two buttons are 40 high and as wide as their texts need.
    for (const char *name : {"chbButton", "zoomButton"}) {
        auto *button = view.findChild<QPushButton *>(name);
        QCOMPARE(button->minimumHeight(), 40);
        QCOMPARE(button->maximumHeight(), 40);
        QCOMPARE(button->minimumWidth(), 0); // the text's width
    }
    QCOMPARE(dialX->minimum(), -86400);
    QCOMPARE(dialX->maximum(), -60);
    QCOMPARE(dialX->value(), -600);
    QCOMPARE(dialY->minimum(), -2000000);
    QCOMPARE(dialY->maximum(), -10);
    QCOMPARE(dialY->value(), -10000);
    auto *curvesButton = view.findChild<QPushButton *>("chbButton");
    auto *zoomButton = view.findChild<QPushButton *>("zoomButton");
    QVERIFY(curvesButton->isCheckable() && curvesButton->isChecked());
    QVERIFY(zoomButton->isCheckable() && !zoomButton->isChecked());
    QCOMPARE(curvesButton->text(), QString("Curves"));
    QCOMPARE(zoomButton->text(), QString("Zoom"));
    auto *thinning = view.findChild<QSpinBox *>();
    QCOMPARE(thinning->minimum(), 1);
    QCOMPARE(thinning->maximum(), 10000);
    QCOMPARE(thinning->value(), 1);
    QStringList labels;
    for (QLabel *label : view.findChildren<QLabel *>())
        labels << label->text();
    for (const char *text : {"Показать историю с  ", " пo ", "Разреженность(1 - 10000):"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    // This window is not shown, so isVisible() would be false for its whole content. isHidden()
    // tells the widgets that were hidden on purpose and would stay so when the window appears.
    const QList<QDateTimeEdit *> dates = view.findChildren<QDateTimeEdit *>();
    QCOMPARE(dates.size(), 2);
    for (QDateTimeEdit *edit : dates) {
        QCOMPARE(edit->displayFormat(), QString("hh:mm dd.MM.yy"));
        QVERIFY(edit->isHidden());
    }
    QVERIFY(view.findChild<QLineEdit *>()->isHidden());
    QVERIFY(view.findChild<QProgressBar *>()->isHidden());
    QVERIFY(view.findChild<QProgressBar *>()->isTextVisible());
    QVERIFY(view.findChild<QScrollBar *>("verticalScrollBar"));
    QVERIFY(view.findChild<QScrollBar *>("horizontalScrollBar"));
    QCOMPARE(view.findChild<QwtPlot *>("plot")->frameShape(), QFrame::StyledPanel);
    QCOMPARE(view.findChild<QwtPlot *>("plot")->frameShadow(), QFrame::Raised);
    QVERIFY(!view.findChild<QCheckBox *>("updateCheckBox")->isChecked());
}

void TestQwtPlotView::databaseMode()
{
    auto *dialX = child<QDial>("dialX");
    // The dial holds the time span negated, 25 units to the second: 788400000 / 25 is 31536000 s,
    // or 365 days, and 15120000 / 25 is 604800 s, or 7 days. The larger value is thus the shorter
    // span.
    QCOMPARE(dialX->minimum(), -788400000);
    QCOMPARE(dialX->maximum(), -15120000);
    QCOMPARE(dialX->value(), -15120000); // 7 days at 25 units per second
    QVERIFY(child<QCheckBox>("updateCheckBox")->isChecked());
    QVERIFY(child<QLineEdit>("fileLineEdit")->isVisible());
    QVERIFY(child<QPushButton>("openButton")->isVisible());
    QCOMPARE(child<QPushButton>("openButton")->text(), QString("Open db"));
    QCOMPARE(child<QScrollBar>("horizontalScrollBar")->singleStep(), 60480);
    QCOMPARE(child<QScrollBar>("horizontalScrollBar")->pageStep(), 120960);
}

void TestQwtPlotView::stateAfterOpening()
{
    // A day of three parameters, one row a minute.
    QVERIFY(open(database(series(1440, {"k % 50", "200 + k % 7", "k % 3"}))));
    ParamItemModelDB *model = m_view->currentModel();
    // Lives to the end of the test, so it also watches the model while the table is attached to it
    // further down.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 1440);
    // The table takes the model once its tab is shown.
    auto *table = child<QTableView>("tableView");
    QVERIFY(!table->model());
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QCOMPARE(table->model(), model);
    child<QTabWidget>("tabWidget")->setCurrentIndex(0);
    // P1 exceeds 100 and leads.
    const QList<QCheckBox *> boxes = curveBoxes();
    QCOMPARE(boxes.size(), 3);
    // P1 peaks at 206 and has changed places with P0, while P2 stays third. Colours go by place,
    // so the leading P1 is blue and P0 yellow.
    QCOMPARE(boxes[0]->text(), QString("P1"));
    QCOMPARE(boxes[1]->text(), QString("P0"));
    QCOMPARE(boxes[2]->text(), QString("P2"));
    for (QCheckBox *box : boxes)
        QVERIFY(!box->isChecked());
    QCOMPARE(boxes[0]->styleSheet(), QString("color: rgba(0,0,255,255);\nbackground-color:rgba(0,139,0,0)"));
    QCOMPARE(boxes[1]->styleSheet(), QString("color: rgba(255,255,0,255);\nbackground-color:rgba(0,139,0,0)"));
    QCOMPARE(curves().size(), 3);
    for (QwtPlotCurve *curve : curves())
        QVERIFY(!curve->isVisible());
    QCOMPARE(curves()[0]->pen().color(), QColor(Qt::blue));
    QCOMPARE(scaleItems().size(), 2);
    // The 7-day window starts at the first row; the right edge can go back
    // to the first row and on to where it is, past the last one; the
    // period fields offer the whole file.
    const QwtInterval x = axis(QwtPlot::xBottom);
    QCOMPARE(x.minValue(), dayStart);
    QCOMPARE(x.width(), 604800.0);
    auto *horizontal = child<QScrollBar>("horizontalScrollBar");
    // The bar counts the right edge of the window in steps of 20 s. dayStart is 1773100800, which
    // gives 88655040 for the minimum; seven days more give 88685280 for the maximum.
    QCOMPARE(horizontal->minimum(), int(dayStart * 0.05));
    QCOMPARE(horizontal->maximum(), int((dayStart + 604800) * 0.05));
    QCOMPARE(horizontal->value(), horizontal->maximum());
    QCOMPARE(child<QDateTimeEdit>("startDateTimeEdit")->dateTime(),
             QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    QCOMPARE(child<QDateTimeEdit>("endDateTimeEdit")->dateTime(),
             QDateTime(QDate(2026, 3, 10), QTime(23, 59)));
    // First column 200 ... 206: the value window shrinks to 12.
    QCOMPARE(child<QDial>("dialY")->value(), -120);
    QCOMPARE(axis(QwtPlot::yLeft).width(), 12.0);
    QVERIFY(!child<QProgressBar>("progressBar")->isVisible());
    QVERIFY(!child<QLabel>("statusLabel")->isVisible());
}

void TestQwtPlotView::opensOnTheData_data()
{
    QTest::addColumn<qint64>("start"); // UTC seconds
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("rightmost"); // the right edge at the bar's end
    // The bar ends at the later of two times: the first row plus the seven days of the window, or
    // the last row. One day of data gives the former. Ten days give the latter, 14399 * 60 =
    // 863940 s after the first row, against 604800 s.
    QTest::newRow("a day from 00:00") << qint64(1773090000) << 1440 << dayStart + 604800;
    QTest::newRow("ten days from 00:00:07")
        << qint64(1773090007) << 14400 << dayStart + 7 + 14399 * 60;
}

void TestQwtPlotView::opensOnTheData()
{
    QFETCH(qint64, start);
    QFETCH(int, minutes);
    QFETCH(double, rightmost);
    QVERIFY(open(database(series(10, {"k"}))));
    // A later file moves the window too.
    QVERIFY(open(database(series(minutes, {"k % 50"}, start))));
    // The axis runs in history time, here UTC plus the 10800 s of Moscow, while the date fields
    // are compared as plain instants. For the start at 00:00:07 the bar's minimum comes to
    // 88655040.35 and is cut to 88655040, a step that begins 7 s before the first row.
    const double first = double(start + 10800);
    const QwtInterval x = axis(QwtPlot::xBottom);
    QCOMPARE(x.minValue(), first);
    QCOMPARE(x.width(), 604800.0);
    auto *horizontal = child<QScrollBar>("horizontalScrollBar");
    QCOMPARE(horizontal->minimum(), int(first * 0.05));
    QCOMPARE(horizontal->maximum(), int(rightmost * 0.05));
    QCOMPARE(child<QDateTimeEdit>("startDateTimeEdit")->dateTime(),
             QDateTime::fromSecsSinceEpoch(start));
    QCOMPARE(child<QDateTimeEdit>("endDateTimeEdit")->dateTime(),
             QDateTime::fromSecsSinceEpoch(start + 60 * (minutes - 1)));
    // The curve has points in the window.
    m_view->checkAll(true);
    QVERIFY(curves()[0]->isVisible());
    QVERIFY(curves()[0]->boundingRect().intersects(QRectF(x.minValue(), -1, x.width(), 100)));
}

void TestQwtPlotView::checkedBoxesShowCurvesAndScales()
{
    // Boxes, curves and scales are matched by place below, so it does not matter which parameter
    // leads.
    QVERIFY(open(database(series(60, {"k", "2 * k", "3 * k"}))));
    const QList<QCheckBox *> boxes = curveBoxes();
    boxes[0]->click();
    boxes[2]->click();
    const QList<QwtPlotCurve *> shown = curves();
    QVERIFY(shown[0]->isVisible());
    QVERIFY(!shown[1]->isVisible());
    QVERIFY(shown[2]->isVisible());
    const QList<QwtPlotScaleItem *> scales = scaleItems();
    // Boxes 0 and 2 are ticked. scales[0] belongs to curve 1 and stays hidden; scales[1] belongs
    // to curve 2.
    QVERIFY(!scales[0]->isVisible());
    QVERIFY(scales[1]->isVisible());
    const QwtInterval x = axis(QwtPlot::xBottom);
    // Visible scales stand side by side, a sixteenth of the window apart, and hidden ones take no
    // place: 604800 / 16 puts the first 37800 s from the left edge. Here it is scales[1]; with all
    // curves shown scales[0] takes that place and scales[1] moves on to 75600 s.
    QCOMPARE(scales[1]->position(), x.minValue() + x.width() / 16);

    QCheckBox *all = allBox();
    all->click();
    for (QwtPlotCurve *curve : curves())
        QVERIFY(curve->isVisible());
    QCOMPARE(scaleItems()[0]->position(), x.minValue() + x.width() / 16);
    QCOMPARE(scaleItems()[1]->position(), x.minValue() + x.width() / 8);
    all->click();
    for (QwtPlotCurve *curve : curves())
        QVERIFY(!curve->isVisible());
    // "Curves" hides the column of boxes.
    child<QPushButton>("chbButton")->click();
    // isVisible() is also false for a box whose parent is hidden, so this holds however the column
    // is taken away.
    QVERIFY(!all->isVisible());
    for (QCheckBox *box : curveBoxes())
        QVERIFY(!box->isVisible());
}

// "Check//Uncheck all" is ticked when every curve is shown and only then,
// however the boxes came to their states, so that its first click always
// changes the plot.
void TestQwtPlotView::allBoxTellsTheCurves_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("everyShown");
    QTest::newRow("another file") << "other" << false;
    QTest::newRow("the same file again") << "same" << false;
    QTest::newRow("a file of fewer columns") << "fewer" << false;
    QTest::newRow("ticked while the next file is read") << "reading" << false;
    QTest::newRow("one box unticked") << "untick" << false;
    QTest::newRow("every box ticked one by one") << "tick" << true;
    QTest::newRow("a file that cannot be read") << "unreadable" << true;
}

void TestQwtPlotView::allBoxTellsTheCurves()
{
    QFETCH(QString, way);
    QFETCH(bool, everyShown);
    const QString first = database(series(10, {"k", "2 * k", "3 * k"}));
    QVERIFY(open(first));
    QCheckBox *all = allBox();
    // Other ways begin with three curves shown and the box ticked, the state that the step below
    // must clear or keep. "tick" and "reading" begin with nothing ticked.
    if (way != "tick" && way != "reading")
        all->click();
    if (way == "other") {
        QVERIFY(open(database(series(10, {"3 * k", "2 * k", "k"}))));
    } else if (way == "same") {
        QVERIFY(open(first));
    } else if (way == "fewer") {
        QVERIFY(open(database(series(10, {"k"}))));
    } else if (way == "reading") {
        const QString next = database(series(10, {"k", "2 * k"}));
        ParamItemModelDB *before = m_view->currentModel();
        m_view->setDB(next);
        // The new model is not there yet, so this click shows the curves of the first file. They
        // go when the next file comes in, and its curves start hidden, so the box has to lose its
        // tick again.
        all->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->currentModel() != before && !m_view->isLoading(), 20000);
    } else if (way == "untick") {
        curveBoxes()[1]->click();
    } else if (way == "tick") {
        for (QCheckBox *box : curveBoxes())
            box->click();
    } else {
        const QString path = m_dir.filePath("notes.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a database\n").repeated(100));
        // The file object is still in scope when setDB() runs, so it is closed by hand to get its
        // bytes onto the disk first.
        file.close();
        // Has to exist before setDB(), so that it can answer and record the warning box.
        DialogAnswerer answerer;
        m_view->setDB(path);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->isLoading(), 20000);
        QTRY_COMPARE(answerer.seen.size(), 1);
    }
    // Reckoned from the curves and not from the boxes, so that the check on the box below rests on
    // what the plot shows.
    bool every = true;
    for (QwtPlotCurve *curve : curves())
        every = every && curve->isVisible();
    QCOMPARE(every, everyShown);
    QCOMPARE(all->isChecked(), everyShown);
    // One click must do the opposite of what is shown: with one of three curves hidden it shows
    // all three, and with all shown it hides them. A box left ticked from an earlier file would
    // need two clicks.
    all->click();
    QCOMPARE(all->isChecked(), !everyShown);
    for (QwtPlotCurve *curve : curves())
        QCOMPARE(curve->isVisible(), !everyShown);
}

void TestQwtPlotView::valueSpanFollowsFirstColumn_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("dial");
    // The dial is minus ten times the span. Values 0 ... 10 give twice their spread, 20, and so
    // -200, while 0 ... 60 leaves the starting 1000, or -10000. Equal values have no spread and
    // get the least span, 1, or -10. SQLite reads 9e999 as infinity, which counts for no spread
    // either.
    QTest::newRow("0 ... 10 shrinks 1000 to 20") << "k % 11" << -200;
    QTest::newRow("0 ... 60 stays at 1000") << "k % 61" << -10000;
    QTest::newRow("all equal: at least 1") << "7" << -10;
    QTest::newRow("nothing finite: at least 1") << "9e999" << -10;
    QTest::newRow("far above a million: 10 wide") << "5000000 + k % 11" << -200;
}

void TestQwtPlotView::valueSpanFollowsFirstColumn()
{
    QFETCH(QString, first);
    QFETCH(int, dial);
    QVERIFY(open(database(series(100, {first, "k % 5"}))));
    QCOMPARE(child<QDial>("dialY")->value(), dial);
    // Dividing by 10.0 keeps the tenths, which an integer division would drop.
    QCOMPARE(axis(QwtPlot::yLeft).width(), -dial / 10.0);
}

void TestQwtPlotView::laterCurvesAreScaled()
{
    // Peaks 10, 34, 0.12 and -5: factors 1 (first curve), 5, 0.01, 1; an
    // infinite value neither raises the peak nor stops the reckoning.
    QVERIFY(open(database(series(20, {"k % 11", "(k % 11) * 3.4", "(k % 11) * 0.012",
                                      "-(k % 6)", "case k when 3 then 9e999 else k % 11 end"}))));
    const QList<QwtPlotScaleItem *> scales = scaleItems();
    QCOMPARE(scales.size(), 4);
    QVector<double> factors;
    // ValueScaleDraw is a subclass of the Qwt scale draw, and scaleDraw() returns the base class,
    // hence the cast.
    for (QwtPlotScaleItem *item : scales)
        factors << static_cast<const ValueScaleDraw *>(item->scaleDraw())->scaleFactor();
    // A curve is drawn at its value divided by the factor, and its scale multiplies back: with
    // factor 5 the value 34 is drawn at 6.8 on the left axis, and the position 2 is labelled 10.
    QCOMPARE(factors, QVector<double>({5, 0.01, 1, 1}));
    QCOMPARE(static_cast<const ValueScaleDraw *>(scales[0]->scaleDraw())->label(2).text(),
             QString("10"));
    // Row 10 holds 10 in the first column: the second curve draws 34 / 5.
    QCOMPARE(curves()[1]->sample(10).y(), 34.0 / 5);
    // Row 3 of the last column is infinite; it is drawn at 0 instead of being left out, so sample
    // numbers still match row numbers.
    QCOMPARE(curves()[4]->sample(3).y(), 0.0);
    QCOMPARE(scales[0]->palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

void TestQwtPlotView::zoomModeAndNewModel()
{
    QVERIFY(open(database(series(60, {"k", "2 * k"}))));
    child<QPushButton>("zoomButton")->click();
    QVERIFY(!child<QDial>("dialX")->isEnabled());
    QVERIFY(!child<QDial>("dialY")->isEnabled());
    QVERIFY(!allBox()->isEnabled());
    for (QCheckBox *box : curveBoxes())
        QVERIFY(!box->isEnabled());
    // The zoomer starts from what is shown, the right way up.
    const QwtInterval y = axis(QwtPlot::yLeft);
    QVERIFY(y.minValue() < y.maxValue());
    // Opened with zoom mode still on: the new model must end it and give the dials and boxes back,
    // or they would stay disabled.
    QVERIFY(open(database(series(60, {"k"}))));
    QVERIFY(!child<QPushButton>("zoomButton")->isChecked());
    QVERIFY(child<QDial>("dialX")->isEnabled());
    QVERIFY(allBox()->isEnabled());
    for (QCheckBox *box : curveBoxes())
        QVERIFY(box->isEnabled());
}

void TestQwtPlotView::zoomUnderSevenDaysStays()
{
    QVERIFY(open(database(series(600, {"k % 50"}))));
    child<QPushButton>("zoomButton")->click();
    const QRectF hour(dayStart, 0, 3600, 50);
    // Calling the slot with a rectangle stands in for dragging one with the mouse. Its left side
    // and width are times on the axis, its top and height are values.
    m_view->zoomed(hour);
    const QwtInterval x = axis(QwtPlot::xBottom);
    QCOMPARE(x.width(), 3600.0);
    QCOMPARE(x.maxValue(), dayStart + 3600);
    // An hour would be -90000 on this dial, past its end of -15120000, so it stops at seven days.
    // The axis must therefore keep the hour itself; a span taken back from the dial would jump to
    // a week.
    QCOMPARE(child<QDial>("dialX")->value(), -15120000); // as far as it goes
    // Scrolling keeps the zoomed span.
    child<QScrollBar>("horizontalScrollBar")->setValue(int((dayStart + 7200) * 0.05));
    QCOMPARE(axis(QwtPlot::xBottom).width(), 3600.0);
}

void TestQwtPlotView::autoScaleUsesTheDataSpan()
{
    // An hour of data, 720 rows, in the 7-day window: every row is plotted.
    QByteArray sql = "insert into parameters values(0, 'P0', 1);\n"
                     "with recursive n(k) as (select 0 union all select k + 1 from n where k < 719)"
                     " insert into data select 0, 1773090000 + 5 * k, k % 9 from n;\n";
    QVERIFY(open(database(sql)));
    auto *autoScale = child<QCheckBox>("autoScaleCheckBox");
    autoScale->click();
    QVERIFY(!child<QSpinBox>("thinningSpinBox")->isEnabled());
    QCOMPARE(child<QSpinBox>("thinningSpinBox")->value(), 1);
    QCOMPARE(curves()[0]->dataSize(), size_t(720));
    // By hand: every 3rd row.
    autoScale->click();
    auto *thinning = child<QSpinBox>("thinningSpinBox");
    // setValue() emits no editingFinished(), so the slot is called by hand.
    thinning->setValue(3);
    m_view->dispEdited();
    // Rows 0, 3, 6 ... 717 remain, 720 / 3 = 240 of them. The second point is row 3, at 5 s a row
    // 15 s after the first.
    QCOMPARE(curves()[0]->dataSize(), size_t(240));
    QCOMPARE(curves()[0]->sample(1).x(), dayStart + 15);
}

// While AutoScale chooses the thinning, the spin box's own value changes
// nothing.
void TestQwtPlotView::thinningByHandWaitsForAutoScaleOff()
{
    QVERIFY(open(database(series(720, {"k % 9"}))));
    child<QCheckBox>("autoScaleCheckBox")->click();
    auto *thinning = child<QSpinBox>("thinningSpinBox");
    QCOMPARE(thinning->value(), 1);
    thinning->setValue(3);
    m_view->dispEdited();
    QCOMPARE(thinning->value(), 3);
    // If the 3 were taken over, 240 points would be left. The box keeps the number, ready for when
    // AutoScale is switched off.
    QCOMPARE(curves()[0]->dataSize(), size_t(720));
}

// The scroll bar counts the top edge negated, in tenths.
void TestQwtPlotView::verticalScrollMovesTheValueWindow()
{
    // First column 0 ... 9900: the value span stays 1000, and the top edge
    // goes from 10150 down to 750.
    QVERIFY(open(database(series(100, {"k * 100", "k"}))));
    auto *vertical = child<QScrollBar>("verticalScrollBar");
    // Ten times the top edge, negated: the bar's upper end, -101500, is a top edge of 10150, and
    // its lower end, -7500, one of 750. The negation makes dragging the handle down lower the
    // window.
    QCOMPARE(vertical->minimum(), -101500);
    QCOMPARE(vertical->maximum(), -7500);
    vertical->setValue(-50000);
    // -50000 puts the top edge at 5000, and the span of 1000 puts the bottom at 4000.
    QCOMPARE(axis(QwtPlot::yLeft).maxValue(), 5000.0);
    QCOMPARE(axis(QwtPlot::yLeft).minValue(), 4000.0);
    vertical->setValue(-7500);
    QCOMPARE(axis(QwtPlot::yLeft).maxValue(), 750.0);
}

// Whatever moves the view, each bar stands where the view is (in its
// steps of 20 s and 0.1), and the view where its bar can stand.
void TestQwtPlotView::barsAndViewAgree_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("a shorter span at the bar's end") << "span";
    QTest::newRow("a period past the data") << "period";
    QTest::newRow("a zoom before the data") << "zoom";
    QTest::newRow("a pan far past the data") << "pan";
}

void TestQwtPlotView::barsAndViewAgree()
{
    QFETCH(QString, way);
    QVERIFY(open(database(series(1440, {"k % 50"}))));
    auto *horizontal = child<QScrollBar>("horizontalScrollBar");
    auto *vertical = child<QScrollBar>("verticalScrollBar");
    auto *dialX = child<QDial>("dialX");
    if (way == "span") {
        // -21600000 on the dial is a span of ten days. The window is put at the bar's end for that
        // span and then shortened to seven days; bar and view have to come out of the change
        // together.
        dialX->setValue(-10 * 86400 * 25);
        horizontal->setValue(horizontal->maximum());
        dialX->setValue(-7 * 86400 * 25);
    } else if (way == "period") {
        // The data ends on 10 March, so this whole period lies beyond the last row.
        child<QDateTimeEdit>("startDateTimeEdit")->setDateTime(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
        child<QDateTimeEdit>("endDateTimeEdit")->setDateTime(QDateTime(QDate(2026, 3, 16), QTime(0, 0)));
        m_view->dateEdit();
    } else if (way == "zoom") {
        dialX->setValue(-10 * 86400 * 25);
        child<QPushButton>("zoomButton")->click();
        // One day that ends a full day before the first row, which is where the bar's range
        // begins.
        m_view->zoomed(QRectF(dayStart - 2 * 86400, 0, 86400, 50));
    } else {
        auto *panner = m_view->findChild<QwtPlotPanner *>();
        // Emits the panner's own signal with a drag of 30000 pixels both ways, far beyond the size
        // of a plot. Receiver and sender share this thread, so the view has moved when the call
        // returns.
        QVERIFY(QMetaObject::invokeMethod(panner, "panned", Q_ARG(int, -30000), Q_ARG(int, 30000)));
    }
    const QwtInterval x = axis(QwtPlot::xBottom);
    // Dividing by 0.05 turns the bar's steps back into seconds. The bar holds whole steps, so up
    // to 20 s are lost in rounding; anything more means that the two have parted.
    QVERIFY2(std::abs(x.maxValue() - horizontal->value() / 0.05) < 20,
             qPrintable(QString("view's right edge %1 s from the bar's")
                            .arg(x.maxValue() - horizontal->value() / 0.05)));
    const QwtInterval y = axis(QwtPlot::yLeft);
    // The same for the values: one step is 0.1, so the negated top edge in tenths may differ from
    // the bar by less than 1.
    QVERIFY2(std::abs(-y.maxValue() * 10 - vertical->value()) < 1,
             qPrintable(QString("top %1, bar %2").arg(y.maxValue()).arg(vertical->value())));
}

void TestQwtPlotView::dateRange()
{
    QVERIFY(open(database(series(1440, {"k % 50"}))));
    auto *start = child<QDateTimeEdit>("startDateTimeEdit");
    auto *end = child<QDateTimeEdit>("endDateTimeEdit");
    start->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    end->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    // Goes through the button; other tests call dateEdit() directly.
    child<QPushButton>("okButton")->click();
    const QwtInterval x = axis(QwtPlot::xBottom);
    QCOMPARE(x.width(), 7200.0);
    QCOMPARE(x.maxValue(), dayStart + 12 * 3600);
    // Two hours are less than the dial can show, so it stands at its end of seven days while the
    // axis has the 7200 s asked for.
    QCOMPARE(child<QDial>("dialX")->value(), -15120000);
}

void TestQwtPlotView::scrollingMovesTheTable_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<qint64>("start"); // the day's 00:00 Moscow time, UTC seconds
    QTest::newRow("2026") << QDate(2026, 3, 10) << qint64(1773090000);
    // More than 2147483647, the largest signed 32-bit number, so a time squeezed into an int on
    // its way would show up here. The bar still fits, since it counts steps of 20 s: about 147
    // million.
    QTest::newRow("2063, past 32-bit times") << QDate(2063, 3, 10) << qint64(2940699600);
}

void TestQwtPlotView::scrollingMovesTheTable()
{
    QFETCH(QDate, day);
    QFETCH(qint64, start);
    QVERIFY(open(database(series(1440, {"k % 50"}, start))));
    // A window from 02:00 to 04:00, chosen before the table is shown, puts
    // row 120 at its top once it is; a scroll by an hour then row 180.
    child<QDateTimeEdit>("startDateTimeEdit")->setDateTime(QDateTime(day, QTime(2, 0)));
    child<QDateTimeEdit>("endDateTimeEdit")->setDateTime(QDateTime(day, QTime(4, 0)));
    m_view->dateEdit();
    // Times on the axis are history times, so the 10800 s of Moscow come on top of the UTC start.
    QCOMPARE(axis(QwtPlot::xBottom).maxValue(), double(start + 10800 + 4 * 3600));
    auto *table = child<QTableView>("tableView");
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    // The table follows the left edge of the window: 02:00 is 120 minutes after the first row. The
    // waiting form is used because the table may be laid out some events after its tab is shown.
    QTRY_COMPARE(table->rowAt(0), 120);
    // The bar holds the right edge, so 05:00 is set to get a left edge of 03:00, which is row 180.
    child<QScrollBar>("horizontalScrollBar")->setValue(int((start + 10800 + 5 * 3600) * 0.05));
    QTRY_COMPARE(table->rowAt(0), 180);
}

void TestQwtPlotView::missingFileAndBadDates()
{
    QVERIFY(open(database(series(10, {"k"}))));
    ParamItemModelDB *model = m_view->currentModel();
    {
        DialogAnswerer answerer;
        m_view->setDB(m_dir.filePath("nothing here"));
        // Compared straight after the call: a missing file is reported from within setDB(), before
        // any read begins.
        QCOMPARE(answerer.seen, QStringList({"box: File not found: This file does not exist!"}));
    }
    QCOMPARE(m_view->currentModel(), model);
    QVERIFY(!m_view->isLoading());
    const QwtInterval before = axis(QwtPlot::xBottom);
    auto *start = child<QDateTimeEdit>("startDateTimeEdit");
    auto *end = child<QDateTimeEdit>("endDateTimeEdit");
    start->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    // An end equal to the start gives a period of no length, which must be refused with the axis
    // left as it was.
    end->setDateTime(start->dateTime());
    {
        DialogAnswerer answerer;
        m_view->dateEdit();
        QCOMPARE(answerer.seen, QStringList({"box: Warning!: Invalid dates!"}));
    }
    QCOMPARE(axis(QwtPlot::xBottom), before);
}

void TestQwtPlotView::nameOpensWhenEditingFinishes()
{
    const QString path = database(series(10, {"k"}));
    auto *edit = child<QLineEdit>("fileLineEdit");
    edit->setFocus();
    DialogAnswerer answerer;
    QTest::keyClicks(edit, path);
    // Time for anything set off by the typing to happen. Had a half-typed name been opened, the
    // answerer would have recorded a box about a missing file.
    QTest::qWait(100);
    QCOMPARE(answerer.seen, QStringList());
    QVERIFY(!m_view->isLoading());
    // No file has been opened in this window yet, so there is no model.
    QVERIFY(!m_view->currentModel());
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(m_view->currentModel() && !m_view->isLoading());
    ParamItemModelDB *model = m_view->currentModel();
    QCOMPARE(model->rowCount(), 10);
    // Leaving the field opens nothing again.
    child<QPushButton>("openButton")->setFocus();
    // Losing the focus can end the editing a second time, with the name still in the field. The
    // same model pointer and no reading show that the file was not opened anew.
    QTRY_VERIFY(!edit->hasFocus());
    QVERIFY(!m_view->isLoading());
    QCOMPARE(m_view->currentModel(), model);
    QCOMPARE(answerer.seen, QStringList());
}

// A file that cannot be read as a history database leaves the file shown
// as it was, and the warning names the reason.
void TestQwtPlotView::unreadableFileIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The reasons are compared word for word. The first three are SQLite's own messages, so a
    // library that words them otherwise would fail these rows.
    QTest::newRow("a text file") << "text" << "file is not a database";
    QTest::newRow("a database of other tables") << "other" << "no such table: parameters";
    QTest::newRow("a history without samples table") << "nodata" << "no such table: data";
    QTest::newRow("a folder") << "folder" << "Is a directory";
    QTest::newRow("a FIFO") << "fifo" << "not a plain file";
    QTest::newRow("/dev/zero") << "zero" << "not a plain file";
}

void TestQwtPlotView::unreadableFileIsReported()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QVERIFY(open(database(series(10, {"k", "2 * k"}))));
    ParamItemModelDB *shown = m_view->currentModel();
    // Leaves one of the two curves shown, so that the end of the test can tell a view kept as it
    // was from one built again with its boxes unticked.
    curveBoxes()[1]->click();
    QString path = m_dir.filePath("notes-" + kind);
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        // Opening a FIFO for reading waits until somebody writes to it, and /dev/zero has no end;
        // both must be refused before they are read.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        path = "/dev/zero";
    } else if (kind == "text") {
        // Closed at the end of this block and so written out before setDB() is called.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("not a database\n").repeated(100));
    } else {
        // Both tables are there when this SQL runs, and dropping them leaves a sound SQLite file
        // that is no history database.
        path = database(kind == "other" ? "drop table parameters; drop table data;\n"
                                        : "drop table data;\n");
    }
    DialogAnswerer answerer;
    m_view->setDB(path);
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isLoading(), 20000);
    QTRY_COMPARE(answerer.seen.size(), 1);
    // Giving both texts to one arg() call fills them in together, so a marker-like piece in the
    // path would not be filled with the reason.
    QCOMPARE(answerer.seen[0], QString("box: Warning!: Cannot read the history database %1: %2")
                                   .arg(path, reason));
    QCOMPARE(m_view->currentModel(), shown);
    QCOMPARE(shown->rowCount(), 10);
    QCOMPARE(curveBoxes().size(), 2);
    QVERIFY(curveBoxes()[1]->isChecked());
    QCOMPARE(curves().size(), 2);
    QVERIFY(curves()[1]->isVisible());
}

void TestQwtPlotView::newerFileWins()
{
    const QString large = database(series(50000, {"k % 7", "k % 5", "k % 3", "k % 2"}));
    const QString small = database(series(10, {"k"}));
    m_view->setDB(large);
    // setDB() has returned with the read still going on, so the second file really comes in the
    // middle of the first.
    QVERIFY(m_view->isLoading());
    QVERIFY(open(small));
    // Gives a late result of the first read the chance to arrive, which must not put the 50000
    // rows in place of the 10.
    QTest::qWait(50);
    QCOMPARE(m_view->currentModel()->rowCount(), 10);
    QVERIFY(!m_view->isLoading());
    // Nothing made for the larger file stays behind.
    QCOMPARE(curveBoxes().size(), 1);
}

// The boxes may be made while the file is read, before the columns are
// known in their order: each still shows its column's name in its colour,
// and a smaller file after it leaves no box of the larger one.
void TestQwtPlotView::boxesOfALongRead()
{
    QVERIFY(open(database(series(50000, {"k % 7", "k % 5", "150 + k % 3", "k % 2"}))));
    QList<QCheckBox *> boxes = curveBoxes();
    QCOMPARE(boxes.size(), 4);
    // P2 reaches 152 and changes places with P0, and the others stay where they are. The colours
    // below go by place, so a box made early for P0 has to end up with the name P2 and keep the
    // blue of the first place.
    const QStringList names{"P2", "P1", "P0", "P3"};
    const QStringList colours{"0,0,255", "255,255,0", "255,0,0", "0,255,0"};
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes[i]->text(), names[i]);
        QCOMPARE(boxes[i]->styleSheet(),
                 QString("color: rgba(%1,255);\nbackground-color:rgba(0,139,0,0)").arg(colours[i]));
        QVERIFY(boxes[i]->isVisible());
        QVERIFY(boxes[i]->isEnabled());
        QVERIFY(!boxes[i]->isChecked());
    }
    QVERIFY(open(database(series(10, {"k", "2 * k"}))));
    boxes = curveBoxes();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0]->text(), QString("P0"));
    QCOMPARE(boxes[1]->text(), QString("P1"));
}

void TestQwtPlotView::closingDuringARead()
{
    const QString large = database(series(50000, {"k % 7", "k % 5", "k % 3", "k % 2"}));
    m_view->setDB(large);
    QVERIFY(m_view->isLoading());
    QElapsedTimer timer;
    timer.start();
    // The destructor must give up the read rather than wait for its end, which the limit of 400 ms
    // checks.
    delete m_view;
    // Cleared before the check below, which leaves the function when it fails; cleanup() would
    // otherwise delete the window a second time.
    m_view = nullptr;
    QVERIFY2(timer.elapsed() < 400, qPrintable(QString::number(timer.elapsed())));
}

void TestQwtPlotView::manyColumns()
{
    QStringList values;
    for (int i = 0; i < 60; ++i)
        values << QString("k + %1").arg(i);
    // The largest value is 63, below what moves a column to the front, so the places follow the
    // parameter numbers.
    QVERIFY(open(database(series(5, values))));
    const QList<QCheckBox *> boxes = curveBoxes();
    QCOMPARE(boxes.size(), 60);
    // Column 50 starts the colour table again: entry 0 is white.
    QCOMPARE(curves()[49]->pen().color(), QColor(Qt::white));
    QCOMPARE(curves()[50]->pen().color(), curves()[0]->pen().color());
}

// The boxes of a file of many columns leave no room behind them in the
// column of a later file of few.
void TestQwtPlotView::columnFitsFewerBoxesAfterMany()
{
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QString("k + %1").arg(i);
    const QString few = database(series(5, {"k", "2 * k", "3 * k"}));
    auto *area = child<QScrollArea>("curveScrollArea");
    QVERIFY(open(few));
    // The height for three boxes, measured before the large file comes, is what the column must
    // return to after it.
    const int height = area->maximumHeight();
    QVERIFY(open(database(series(5, many))));
    QCOMPARE(curveBoxes().size(), 150);
    QVERIFY(area->maximumHeight() > height);
    QVERIFY(open(few));
    QCOMPARE(curveBoxes().size(), 3);
    QCOMPARE(area->maximumHeight(), height);
    QCOMPARE(child<QWidget>("curveColumn")->sizeHint().height(), height);
}

// Thousands of boxes are made a slice at a time, the window's events going
// on between: the open lasts until the last box is in, a box that comes
// after "Check//Uncheck all" takes its state, and the column ends as it
// would all at once.
void TestQwtPlotView::manyBoxesComeBetweenEvents()
{
    const int parameters = 3000;
    // Gives 3000 parameters one sample each, spread over seven times a minute apart.
    // QString::arg() has no escape for a percent sign, so the doubled one is folded by replace()
    // afterwards; the one arg() fills both places of %1. The values stay below 90, so the order of
    // the parameters is kept.
    const QString path = database(
        QString("begin;\n"
                "with recursive n(k) as (select 0 union all select k + 1 from n where k < %1)"
                " insert into parameters select k, 'P' || k, 1 from n;\n"
                "with recursive n(k) as (select 0 union all select k + 1 from n where k < %1)"
                " insert into data select k, 1773090000 + 60 * (k % 7), k %% 90 from n;\ncommit;\n")
            .arg(parameters - 1)
            .replace("%%", "%")
            .toUtf8());
    m_view->setDB(path);
    QElapsedTimer timer;
    timer.start();
    // Waits for the model alone. open() would also wait for isLoading() to end, and by then the
    // boxes would all be made and the stage tested here over.
    while (!m_view->currentModel() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // The model is there, its boxes still coming.
    QVERIFY(m_view->isLoading());
    QVERIFY(curveBoxes().size() < parameters);
    // Some boxes exist and others do not. Those made after the click must start ticked and with
    // their curves shown.
    allBox()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isLoading(), 60000);
    const QList<QCheckBox *> boxes = curveBoxes();
    QCOMPARE(boxes.size(), parameters);
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes[i]->text(), QString("P%1").arg(i));
        QVERIFY(boxes[i]->isChecked());
        // A child made in a window already on screen stays hidden until it is shown itself, so
        // this finds a box that was added without that step.
        QVERIFY(!boxes[i]->isHidden());
    }
    QCOMPARE(boxes[49]->styleSheet(),
             QString("color: rgba(255,255,255,255);\nbackground-color:rgba(0,139,0,0)"));
    for (QwtPlotCurve *curve : curves())
        QVERIFY(curve->isVisible());
    // The column is as tall as its boxes.
    auto *area = child<QScrollArea>("curveScrollArea");
    // A maximum height reckoned from a part of the boxes would be too small here, since they came
    // in slices.
    QCOMPARE(area->maximumHeight(), child<QWidget>("curveColumn")->sizeHint().height());
}

namespace {

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // Must be made before the step it watches, as shows that came earlier are not counted. Qt
    // takes the filter off when the counter is destroyed.
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Counting events also catches a bar that was shown and hidden again between two looks at
        // isVisible().
        if (event->type() == QEvent::Show)
            ++shown;
        // False lets the event go on to the widget; true would keep it from the bar.
        return false;
    }
};

} // namespace

// The bar says a file is being read only once the read has lasted a while:
// a short one would just make it flicker.
void TestQwtPlotView::busyBarOnlyWhenAReadLasts()
{
    auto *bar = child<QProgressBar>("progressBar");
    auto *label = child<QLabel>("statusLabel");
    ShowCounter shows(bar);
    // Built before the timer starts, so that the time measured is that of the open and not of
    // making the file.
    const QString small = database(series(10, {"k"}));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(open(small));
    // (Unless the machine held the read up for longer than the wait.)
    QVERIFY(shows.shown == 0 || timer.elapsed() >= 500);
    // A read that lasts longer than the wait, which is cut short here.
    child<QTimer>("busyBarTimer")->setInterval(0);
    const QString large = database(series(50000, {"k % 7", "k % 5", "k % 3", "k % 2"}));
    m_view->setDB(large);
    // The second half stops the wait when the read is over without a bar; the next line then fails
    // at once instead of after a timeout.
    QTRY_VERIFY(bar->isVisible() || !m_view->isLoading());
    QVERIFY(bar->isVisible());
    QCOMPARE(label->text(), QString("Asking for DB:"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->isLoading(), 60000);
    QVERIFY(!bar->isVisible());
    QVERIFY(!label->isVisible());
    QCOMPARE(m_view->currentModel()->rowCount(), 50000);
}

// The boxes of many curves scroll: the window still fits the screen, with
// the file field, the time scroll bar and "Check//Uncheck all" in it.
void TestQwtPlotView::manyCurvesFitTheScreen()
{
    QStringList values;
    for (int i = 0; i < 43; ++i)
        values << QString("%1 + (k %% 10) * %2").arg(10 * i).arg(i + 1).replace("%%", "%");
    QVERIFY(open(database(series(1440, values))));
    QCOMPARE(curveBoxes().size(), 43);
    const QRect available = m_view->screen()->availableGeometry();
    // The window cannot be made smaller than this hint, so it would reach past the screen if the
    // boxes' full height went into it.
    QVERIFY2(m_view->minimumSizeHint().height() <= available.height(),
             qPrintable(QString::number(m_view->minimumSizeHint().height())));
    QVERIFY(m_view->height() <= available.height());
    m_view->setGeometry(available);
    m_view->checkAll(true);
    // A window system may carry out a resize later, so the size is waited for.
    QTRY_COMPARE(m_view->size(), available.size());
    // Carries out the layout requests still in the queue; positions read before that could be the
    // old ones.
    QCoreApplication::sendPostedEvents();
    const QList<QWidget *> inSight{child<QLineEdit>("fileLineEdit"), child<QPushButton>("openButton"),
                                   child<QScrollBar>("horizontalScrollBar"), allBox(),
                                   curveBoxes().last()};
    for (QWidget *widget : inSight) {
        QVERIFY(widget->isVisible());
        // mapTo() turns the widget's corner into window coordinates, whatever containers lie
        // between, so that the two rectangles can be compared.
        const QRect area(widget->mapTo(m_view, QPoint(0, 0)), widget->size());
        QVERIFY2(m_view->rect().contains(area), qPrintable(widget->objectName() + widget->metaObject()->className()));
    }
    QVERIFY(child<QScrollArea>("curveScrollArea")->verticalScrollBar()->isVisible());
    child<QDateTimeEdit>("startDateTimeEdit")->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(6, 0)));
    child<QDateTimeEdit>("endDateTimeEdit")->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(7, 0)));
    m_view->dateEdit();
    // An empty result means that no picture was saved.
    QVERIFY(!saveScreenshot(m_view, "historyviewer_43_curves").isEmpty());
}

namespace {

// The first text of the top rows that does not show whole, or the first
// time label that runs into the one before; empty when there is none.
QString clippedText(QWidget *view)
{
    for (const char *name : {"label", "label_2", "okButton", "autoScaleCheckBox", "updateCheckBox",
                             "chbButton", "zoomButton", "openButton", "startLabel", "endLabel",
                             "startDateTimeEdit", "endDateTimeEdit"}) {
        auto *widget = child<QWidget>(view, name);
        // A widget narrower than its size hint has less room than its text asks for. The first one
        // found is returned with both widths, for the message of the failing check.
        if (widget->width() < widget->sizeHint().width())
            return QString("%1 %2 wide of %3").arg(name).arg(widget->width()).arg(widget->sizeHint().width());
    }
    auto *plot = child<QwtPlot>(view, "plot");
    // Brings the axis up to date with the present size and range, so that the ticks below are the
    // ones on screen.
    plot->replot();
    const QwtScaleDraw *draw = plot->axisScaleDraw(QwtPlot::xBottom);
    const QFont font = plot->axisWidget(QwtPlot::xBottom)->font();
    QRectF previous;
    for (double tick : plot->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick)) {
        // labelRect() is relative to the label's own position, so it has to be moved there before
        // neighbours can be compared.
        const QRectF label = draw->labelRect(font, tick).translated(draw->labelPosition(tick));
        // The first label has none before it, which the null rectangle tells. Labels that just
        // touch count as overlapping, since they would read as one.
        if (!previous.isNull() && previous.right() >= label.left())
            return QString("time labels at %1 and %2 overlap").arg(previous.left()).arg(label.left());
        previous = label;
    }
    return QString();
}

} // namespace

// The window as the utility opens it fits a 1024x768 screen, and so does
// its least size, with every text of its top rows whole and the time
// labels apart.
void TestQwtPlotView::fitsASmallScreen()
{
    delete m_view;
    m_view = new QwtPlotView;
    m_view->show();
    m_view->setDbEnable(true);
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // Names as long as the converter's table takes (40 characters).
    QVERIFY(open(database(series(1440, {"20 + (k % 120) / 4.0", "180 + (k % 240) / 3.0"}) +
                          QString("update parameters set parameter_name = "
                                  "'Температура обмотки двигателя, град. C ' || id;\n")
                              .toUtf8())));
    // The text in the SQL has 39 characters and the one-digit id makes 40. size() counts UTF-16
    // units, one for each of these letters, and not the bytes of UTF-8.
    QCOMPARE(curveBoxes()[0]->text().size(), 40);
    m_view->checkAll(true);
    // The long names and the ticked boxes can still have layout requests waiting; they have to be
    // done before anything is measured.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!saveScreenshot(m_view, "historyviewer_first_start").isEmpty());
    const QRect screen(0, 0, 1024, 768);
    // frameGeometry() includes the title bar and borders, so the position counts as well as the
    // size.
    QVERIFY2(screen.contains(m_view->frameGeometry()),
             qPrintable(QString("%1x%2").arg(m_view->width()).arg(m_view->height())));
    QString fault = clippedText(m_view);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    const QSize least = m_view->minimumSizeHint();
    QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
             qPrintable(QString("%1x%2").arg(least.width()).arg(least.height())));
    m_view->setGeometry(QRect(QPoint(0, 0), least));
    // Waited for, as the resize may come later; the texts are then measured at the least size and
    // not at the one before.
    QTRY_COMPARE(m_view->size(), least);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!saveScreenshot(m_view, "historyviewer_least_size").isEmpty());
    fault = clippedText(m_view);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestQwtPlotView::screenshots()
{
    QVERIFY(open(database(series(1440, {"20 + (k % 120) / 4.0", "180 + (k % 240) / 3.0",
                                        "(k % 60) * 0.05"}))));
    // Eight hours from 06:00, so the curves fill the picture; in the seven-day window the one day
    // of data would take up a seventh.
    child<QDateTimeEdit>("startDateTimeEdit")->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(6, 0)));
    child<QDateTimeEdit>("endDateTimeEdit")->setDateTime(QDateTime(QDate(2026, 3, 10), QTime(14, 0)));
    m_view->dateEdit();
    m_view->checkAll(true);
    // setText() does not end an edit, so this path is just shown in the picture and no file is
    // opened.
    child<QLineEdit>("fileLineEdit")->setText("/home/operator/well-17/history.sqlite");
    QVERIFY(!saveScreenshot(m_view, "historyviewer_graphics").isEmpty());
    // Has to come before the selection: the table gets its model when its tab is shown.
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
    auto *table = child<QTableView>("tableView");
    // Minutes 361 to 363 of the day are 06:01 to 06:03, close under row 360, where the chosen
    // period begins, so the selection falls into the part of the table that the picture shows.
    table->selectionModel()->select(QItemSelection(table->model()->index(361, 1),
                                                   table->model()->index(363, 3)),
                                    QItemSelectionModel::Select);
    QVERIFY(!saveScreenshot(m_view, "historyviewer_table").isEmpty());
}

TERVANE_GUITEST_MAIN(TestQwtPlotView)
#include "tst_qwtplotview.moc"
