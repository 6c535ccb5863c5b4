#include "gui/cursorplacement.h"

#include <QtTest>

// Where a window opened at the cursor goes on screens of several sizes and
// places: at the cursor while it fits, otherwise moved just enough to lie
// whole on the screen's available area, its top-left corner on it when it is
// larger than that area.
class TestCursorPlacement : public QObject
{
    Q_OBJECT
private slots:
    void fitted_data();
    void fitted();
};

void TestCursorPlacement::fitted_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("placed");
    const QRect small(0, 0, 1024, 768);
    const QSize editor(392, 250);
    QTest::newRow("fits: at the cursor") << small << QPoint(300, 300) << editor << QPoint(300, 300);
    QTest::newRow("right edge") << small << QPoint(874, 300) << editor << QPoint(632, 300);
    QTest::newRow("bottom edge") << small << QPoint(300, 700) << editor << QPoint(300, 518);
    QTest::newRow("last pixel of the screen")
        << small << QPoint(1023, 767) << editor << QPoint(632, 518);
    QTest::newRow("touching both edges: stays")
        << small << QPoint(632, 518) << editor << QPoint(632, 518);
    QTest::newRow("a panel at the bottom is kept free")
        << QRect(0, 0, 1024, 740) << QPoint(300, 700) << editor << QPoint(300, 490);
    QTest::newRow("cursor over a panel on the left")
        << QRect(48, 0, 976, 768) << QPoint(10, 300) << editor << QPoint(48, 300);
    QTest::newRow("screen right of another")
        << QRect(1024, 0, 1280, 1024) << QPoint(2200, 900) << editor << QPoint(1912, 774);
    QTest::newRow("screen left of another: negative places")
        << QRect(-1280, 0, 1280, 1024) << QPoint(-100, 100) << editor << QPoint(-392, 100);
    QTest::newRow("larger than the screen: top-left corner on it")
        << small << QPoint(500, 400) << QSize(1200, 900) << QPoint(0, 0);
    QTest::newRow("wider only: moves up to fit, left edge on the screen")
        << small << QPoint(500, 700) << QSize(1100, 250) << QPoint(0, 518);
    QTest::newRow("larger than a screen with a panel at the top")
        << QRect(1024, 24, 1280, 1000) << QPoint(1500, 500) << QSize(1400, 1100)
        << QPoint(1024, 24);
}

void TestCursorPlacement::fitted()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, cursor);
    QFETCH(QSize, size);
    QTEST(CursorPlacement::fitted(cursor, size, available), "placed");
}

QTEST_APPLESS_MAIN(TestCursorPlacement)
#include "tst_cursorplacement.moc"
