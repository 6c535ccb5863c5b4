#include "converter/converter.h"
#include "converter/text_converter_widget.h"
#include "tests/support/guitestmain.h"
#include "tests/support/screenshot.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeView>
#include <QtTest>

// The converter window at several sizes: every text of its panel fits the
// widget that shows it, and the panel grows with the window. Built twice,
// offscreen and on a private X server, whose screenshot is kept.
class TestConverterLayout : public QObject
{
    Q_OBJECT
private slots:
    void textsFit_data();
    void textsFit();
    void panelGrowsWithWindow();
};

namespace {

// The widgets of the panel that show a text or a value, with the width and
// height that text needs.
struct Shown
{
    QWidget *widget;
    QSize needed;
};

QList<Shown> shownTexts(QWidget *panel)
{
    QList<Shown> shown;
    for (QLabel *label : panel->findChildren<QLabel *>())
        shown.append({label, label->fontMetrics().size(Qt::TextShowMnemonic, label->text())});
    // A button's hint is its indicator or frame and its text; a box's and an
    // edit's hint is what their longest value needs.
    for (QAbstractButton *button : panel->findChildren<QAbstractButton *>())
        shown.append({button, button->sizeHint()});
    for (QComboBox *box : panel->findChildren<QComboBox *>())
        shown.append({box, box->sizeHint()});
    for (QAbstractSpinBox *edit : panel->findChildren<QAbstractSpinBox *>())
        shown.append({edit, edit->sizeHint()});
    return shown;
}

void showAt(converter &window, const QSize &size)
{
    window.show();
    window.resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.size(), size.expandedTo(window.minimumSizeHint()));
    // Fully on the screen, so that a screen grab shows all of it.
    window.move(0, 0);
}

} // namespace

void TestConverterLayout::textsFit_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("as the form opens") << QSize(653, 546);
    QTest::newRow("smallest") << QSize(1, 1);
    QTest::newRow("large") << QSize(1500, 950);
}

void TestConverterLayout::textsFit()
{
    QFETCH(QSize, size);
    converter window;
    showAt(window, size);
    if (size == QSize(653, 546))
        QVERIFY(!saveScreenshot(&window, "converter_" + QGuiApplication::platformName()).isEmpty());
    const QList<Shown> shown = shownTexts(window.panel());
    QVERIFY(shown.size() >= 15);
    QStringList clipped;
    for (const Shown &s : shown) {
        if (s.widget->width() < s.needed.width() || s.widget->height() < s.needed.height())
            clipped << s.widget->objectName() + QStringLiteral(" %1x%2, needs %3x%4")
                                                    .arg(s.widget->width())
                                                    .arg(s.widget->height())
                                                    .arg(s.needed.width())
                                                    .arg(s.needed.height());
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
}

// The extra width of a larger window goes to both sides: the folder tree and
// the panel with its log.
void TestConverterLayout::panelGrowsWithWindow()
{
    converter window;
    showAt(window, QSize(653, 546));
    const int panel = window.panel()->width();
    const int tree = window.findChild<QTreeView *>("dirView")->width();
    showAt(window, QSize(1300, 546));
    QVERIFY(
        !saveScreenshot(&window, "converter_wide_" + QGuiApplication::platformName()).isEmpty());
    QVERIFY2(window.panel()->width() > panel + 100, qPrintable(QString::number(panel)));
    QVERIFY(window.findChild<QTreeView *>("dirView")->width() > tree + 100);
}

TERVANE_GUITEST_MAIN(TestConverterLayout)

#include "tst_converterlayout.moc"
