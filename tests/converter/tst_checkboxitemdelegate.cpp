/*
 * Checks a table delegate in two ways: by editing cells through a shown view and by comparing
 * painted pixels. Each test row gets a new model, view and delegate from init(), which cleanup()
 * deletes again. The editing tests open an editor, change it and emit the delegate's commit
 * signal, then read the model. The painting test draws a cell into an image and compares it with a
 * reference drawn by the style or by the base delegate.
 */
#include "converter/checkboxitemdelegate.h"
#include "tests/support/guitestmain.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

// The check-box delegate on a small table: name in column 0, a flag in
// column 1, edited through a real view.
class TestCheckBoxItemDelegate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editFlag_data();
    void editFlag();
    void otherColumnsAsBase();
    void paint_data();
    void paint();

private:
    QWidget *openEditor(const QModelIndex &index);

    QStandardItemModel *m_model = nullptr;
    // Watches the model for as long as it lives and reports a breach of the item model rules as a
    // test failure.
    QAbstractItemModelTester *m_tester = nullptr;
    QTableView *m_view = nullptr;
    CheckBoxItemDelegate *m_delegate = nullptr;
};

namespace {

const QSize cellSize(80, 24);

// The fill matters: a new QImage has undefined pixels, and the tests compare whole images.
QImage blank()
{
    QImage image(cellSize, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// Both delegates are painted with this same option, so a difference between their images comes
// from the delegate. The rectangle starts at the origin and has the image's size, as in
// checkBoxImage().
QStyleOptionViewItem cellOption()
{
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), cellSize);
    option.state = QStyle::State_Enabled;
    option.palette = QApplication::palette();
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    return option;
}

// A check box as the style draws one, ticked or clear.
QImage checkBoxImage(bool ticked)
{
    QImage image = blank();
    QPainter painter(&image);
    QStyleOptionButton box;
    box.rect = QRect(QPoint(0, 0), cellSize);
    box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, &painter);
    return image;
}

} // namespace

// QtTest calls this before each test function and each data row, so no value carries over from one
// row to the next. Column 1 is left without data; editFlag() relies on that when it checks that
// row 0 is still empty.
void TestCheckBoxItemDelegate::init()
{
    m_model = new QStandardItemModel(3, 2);
    m_tester = new QAbstractItemModelTester(m_model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int row = 0; row < 3; ++row)
        m_model->setData(m_model->index(row, 0), QStringLiteral("Rizo%1").arg(row));
    m_view = new QTableView;
    m_view->setModel(m_model);
    m_delegate = new CheckBoxItemDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->resize(300, 200);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

// The view and the tester go before the model they refer to.
void TestCheckBoxItemDelegate::cleanup()
{
    delete m_view;
    delete m_tester;
    delete m_model;
}

// Makes the cell current, opens its editor and returns the editor widget. If the view reports no
// widget for the index, the focus widget inside the viewport is taken. The result may be null, so
// callers check it first.
QWidget *TestCheckBoxItemDelegate::openEditor(const QModelIndex &index)
{
    m_view->setCurrentIndex(index);
    m_view->edit(index);
    return m_view->indexWidget(index) ? m_view->indexWidget(index)
                                      : m_view->viewport()->focusWidget();
}

// A non-zero number opens ticked, even 2 or -1, while a commit stores just 0 or 1. So a 2 that is
// opened and committed untouched becomes 1, and a cell without a value becomes 0.
void TestCheckBoxItemDelegate::editFlag_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<int>("committed");
    QTest::newRow("0, kept") << QVariant(0) << false << false << 0;
    QTest::newRow("0, ticked") << QVariant(0) << false << true << 1;
    QTest::newRow("1, kept") << QVariant(1) << true << false << 1;
    QTest::newRow("1, cleared") << QVariant(1) << true << true << 0;
    QTest::newRow("2 edits as ticked, commits 1") << QVariant(2) << true << false << 1;
    QTest::newRow("-1, cleared") << QVariant(-1) << true << true << 0;
    QTest::newRow("no value") << QVariant() << false << false << 0;
}

void TestCheckBoxItemDelegate::editFlag()
{
    QFETCH(QVariant, value);
    QFETCH(bool, ticked);
    QFETCH(bool, toggle);
    QFETCH(int, committed);
    const QModelIndex flag = m_model->index(1, 1);
    m_model->setData(flag, value, Qt::EditRole);
    auto *box = qobject_cast<QCheckBox *>(openEditor(flag));
    QVERIFY(box);
    QCOMPARE(box->isChecked(), ticked);
    // The editor must fill the cell exactly, or parts of the painted cell would show beside it.
    QCOMPARE(box->geometry(), m_view->visualRect(flag));
    if (toggle)
        box->toggle();
    // The view listens to this signal and has the delegate write the editor's state to the model,
    // so the test needs no key press or change of focus to commit.
    emit m_delegate->commitData(box);
    QCOMPARE(m_model->data(flag, Qt::EditRole), QVariant(committed));
    // The other rows keep what they had.
    QCOMPARE(m_model->data(m_model->index(0, 1), Qt::EditRole), QVariant());
}

void TestCheckBoxItemDelegate::otherColumnsAsBase()
{
    const QModelIndex name = m_model->index(2, 0);
    QWidget *editor = openEditor(name);
    QVERIFY(editor);
    // Column 0 must get the ordinary text editor. The text is read and set through the "text"
    // property, so the test does not depend on the class of that editor.
    QVERIFY(!qobject_cast<QCheckBox *>(editor));
    QCOMPARE(editor->property("text").toString(), QString("Rizo2"));
    editor->setProperty("text", QStringLiteral("Fvrash"));
    emit m_delegate->commitData(editor);
    QCOMPARE(m_model->data(name, Qt::EditRole), QVariant(QStringLiteral("Fvrash")));
}

void TestCheckBoxItemDelegate::paint_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("0") << QVariant(0) << false;
    // Painting ticks the box for 1 but not for 2, whereas the editor opens ticked for 2, as
    // editFlag_data() shows.
    QTest::newRow("2 paints clear") << QVariant(2) << false;
    QTest::newRow("no value") << QVariant() << false;
}

void TestCheckBoxItemDelegate::paint()
{
    QFETCH(QVariant, value);
    QFETCH(bool, ticked);
    // If the style drew both states alike, the comparison below would pass whatever the delegate
    // painted.
    QVERIFY(checkBoxImage(true) != checkBoxImage(false));
    const QModelIndex flag = m_model->index(0, 1);
    m_model->setData(flag, value, Qt::EditRole);
    QImage painted = blank();
    {
        // The inner scope destroys the painter, which ends the drawing before the image is
        // compared.
        QPainter painter(&painted);
        m_delegate->paint(&painter, cellOption(), flag);
    }
    QCOMPARE(painted, checkBoxImage(ticked));

    // Column 0 holds a 1 too, and shows it as text, as the base class does.
    const QModelIndex name = m_model->index(0, 0);
    // The row's value replaces the name set by init(), so the delegate meets the same value in
    // both columns and just the column can make the difference.
    m_model->setData(name, value, Qt::EditRole);
    QImage asText = blank(), asBase = blank();
    {
        QPainter painter(&asText);
        m_delegate->paint(&painter, cellOption(), name);
    }
    {
        QPainter painter(&asBase);
        // A plain base delegate paints the same index with the same option as the reference.
        QStyledItemDelegate().paint(&painter, cellOption(), name);
    }
    QCOMPARE(asText, asBase);
}

TERVANE_GUITEST_MAIN(TestCheckBoxItemDelegate)
#include "tst_checkboxitemdelegate.moc"
