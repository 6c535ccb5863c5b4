/*
 * Checks what the copying table view puts on the clipboard and into a file, and what it leaves
 * alone. init() gives each run a fresh view on a refilled model and a marker text on the
 * clipboard; a test then selects cells through select() and calls a slot, triggers the action or
 * sends a key. selectionText() is first compared with literal text and later serves as the
 * expected clipboard content. The file tests create a DialogAnswerer before copyToFileSlot(), then
 * look at its list of seen dialogs and at what is on disk.
 */
#include "converter/copytableview.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fulldisk.h"
#include "tests/support/guitestmain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// The history table's copying view on a small model shaped like the
// history table: times in seconds in column 0, row headers with the time.
class TestCopyTableView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void selectionTexts_data();
    void selectionTexts();
    void actions();
    void keys_data();
    void keys();
    void nothingSelected();
    void fileIsWindows1251AndReplaced();
    void fileThatCannotBeWritten_data();
    void fileThatCannotBeWritten();

private:
    void select(const QVector<QPoint> &cells);
    QStandardItemModel m_model{8, 4};
    CopyTableView *m_view = nullptr;
    // Declared after m_model and so destroyed before it: the view never outlives the model it
    // shows.
    QScopedPointer<CopyTableView> m_owner;
};

// Qt Test calls this before each test function and again for each data row, so no selection,
// current cell or clipboard text carries over.
void TestCopyTableView::init()
{
    // clear() drops the headers and the dimensions too, so the sizes have to be set again before
    // labels and cells.
    m_model.clear();
    m_model.setRowCount(8);
    m_model.setColumnCount(4);
    m_model.setHorizontalHeaderLabels({"Time", "P1", "P\n2", "P3"});
    QStringList rowHeaders;
    for (int r = 0; r < 8; ++r) {
        rowHeaders << QString("%1. 01.02.2012 10:0%2:00").arg(r + 1).arg(r);
        // A double, one minute more per row: row 5 holds 1328086800 + 300 = 1328087100. The copied
        // text must show all ten digits, not an exponent.
        m_model.setData(m_model.index(r, 0), 1328086800.0 + 60 * r);
        for (int c = 1; c < 4; ++c)
            m_model.setData(m_model.index(r, c), QString("%1.%2").arg(r).arg(c));
    }
    m_model.setVerticalHeaderLabels(rowHeaders);
    m_owner.reset(new CopyTableView);
    m_view = m_owner.data();
    m_view->setModel(&m_model);
    // A marker: a test that finds it again knows that nothing was copied.
    QApplication::clipboard()->setText("untouched");
}

// Replaces the selection by exactly these cells, added one at a time, so they may be scattered and
// in any order. The current index stays where it was.
void TestCopyTableView::select(const QVector<QPoint> &cells)
{
    m_view->selectionModel()->clearSelection();
    for (const QPoint &cell : cells)
        m_view->selectionModel()->select(m_model.index(cell.y(), cell.x()),
                                         QItemSelectionModel::Select);
}

void TestCopyTableView::selectionTexts_data()
{
    QTest::addColumn<QVector<QPoint>>("cells"); // x = column, y = row
    QTest::addColumn<QString>("text");
    // The cells are given out of order, yet the text must come out by row and column.
    QTest::newRow("columns 2 and 3 of rows 5 and 6; a line feed in a heading")
        << QVector<QPoint>{{3, 6}, {2, 5}, {3, 5}, {2, 6}}
        << "Время\tВремя X\tP 2\tP3\n"
           "6. 01.02.2012 10:05:00\t1328087100\t5.2\t5.3\n"
           "7. 01.02.2012 10:06:00\t1328087160\t6.2\t6.3";
    QTest::newRow("column 0 repeats the time")
        << QVector<QPoint>{{0, 1}, {1, 1}}
        << "Время\tВремя X\tTime\tP1\n"
           "2. 01.02.2012 10:01:00\t1328086860\t1328086860\t1.1";
    QTest::newRow("one cell") << QVector<QPoint>{{1, 0}}
                              << "Время\tВремя X\tP1\n"
                                 "1. 01.02.2012 10:00:00\t1328086800\t0.1";
    // The heading is the union of the selected columns, but a row gets no empty fields for cells
    // it lacks: 2.3 of column P3 directly follows its time.
    QTest::newRow("rows with other columns keep their own cells")
        << QVector<QPoint>{{1, 1}, {2, 1}, {3, 2}, {1, 3}}
        << "Время\tВремя X\tP1\tP 2\tP3\n"
           "2. 01.02.2012 10:01:00\t1328086860\t1.1\t1.2\n"
           "3. 01.02.2012 10:02:00\t1328086920\t2.3\n"
           "4. 01.02.2012 10:03:00\t1328086980\t3.1";
}

void TestCopyTableView::selectionTexts()
{
    QFETCH(QVector<QPoint>, cells);
    QFETCH(QString, text);
    select(cells);
    QCOMPARE(m_view->selectionText(), text);
    m_view->copySlot();
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void TestCopyTableView::actions()
{
    QCOMPARE(m_view->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction *> actions = m_view->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0], m_view->copyAction);
    QCOMPARE(actions[0]->text(), QString("Копировать"));
    QCOMPARE(actions[0]->shortcut(), QKeySequence("Ctrl+X"));
    QCOMPARE(actions[1]->text(), QString("Копировать в файл"));
    QCOMPARE(actions[1]->shortcut(), QKeySequence("Ctrl+F"));
    // Nothing is selected yet, so the actions must be enabled even without a selection.
    QVERIFY(actions[0]->isEnabled() && actions[1]->isEnabled());
    select({{1, 2}});
    // Goes through the action, not the slot, so that a lost connection between them fails here.
    m_view->copyAction->trigger();
    QCOMPARE(QApplication::clipboard()->text(), m_view->selectionText());
}

void TestCopyTableView::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("copies");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << true;
    QTest::newRow("C alone") << int(Qt::Key_C) << int(Qt::NoModifier) << false;
    QTest::newRow("arrow down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << false;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false;
}

void TestCopyTableView::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, copies);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // Must come before select(): setting the current index can change the selection, which
    // select() then replaces.
    m_view->setCurrentIndex(m_model.index(2, 1));
    select({{1, 2}});
    QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::clipboard()->text(),
             copies ? m_view->selectionText() : QString("untouched"));
    // No navigation, no editing.
    QCOMPARE(m_view->currentIndex(), m_model.index(2, 1));
    // An editor opened by the letter key, or text typed into the cell, must not have reached the
    // model.
    QCOMPARE(m_model.data(m_model.index(2, 1)).toString(), QString("2.1"));
}

void TestCopyTableView::nothingSelected()
{
    QCOMPARE(m_view->selectionText(), QString());
    DialogAnswerer answerer(QString("/nonexistent/never"));
    m_view->copySlot();
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    m_view->copyToFileSlot();
    // Runs the event loop for a while, so that a dialog that opens late is still noticed.
    QTest::qWait(100);
    QCOMPARE(QApplication::clipboard()->text(), QString("untouched"));
    QCOMPARE(answerer.seen, QStringList());
}

void TestCopyTableView::fileIsWindows1251AndReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.txt");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Much longer than the new text, so bytes left over from the old file would show in the
    // comparison.
    old.write(QByteArray(4096, 'x'));
    old.close();
    select({{1, 0}, {2, 0}});
    DialogAnswerer answerer(path);
    m_view->copyToFileSlot();
    QCOMPARE(answerer.seen.first(), QString("file dialog: Сохранить в файл..."));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The Cyrillic part of the heading is compared as raw bytes, so a file written as UTF-8 would
    // fail.
    QCOMPARE(file.readAll(),
             QByteArray::fromHex("c2f0e5ecff09c2f0e5ecff2058") +
                 "\tP1\tP 2\n1. 01.02.2012 10:00:00\t1328086800\t0.1\t0.2");
}

void TestCopyTableView::fileThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("device"); // else a file on a full disk
    QTest::addColumn<QString>("reason");
    QTest::newRow("a device that takes no byte") << true << "not a plain file";
    QTest::newRow("a full disk") << false << "No space left on device";
}

// The failure is shown, and whatever stood at the name stays as it was. The
// device is the test's own copy of /dev/full.
void TestCopyTableView::fileThatCannotBeWritten()
{
    QFETCH(bool, device);
    QFETCH(QString, reason);
    FullDisk disk;
    QString why;
    if (!disk.mounted(&why))
        QSKIP(qPrintable(why));
    const QString path = disk.filePath(device ? "full" : "copy.txt");
    const QByteArray earlier(5000, 'e');
    if (device) {
        QVERIFY(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0);
    } else {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
        // Closing flushes the 5000 bytes; they have to be on the disk before it is filled.
        old.close();
        QVERIFY(disk.fill());
    }
    select({{1, 0}});
    DialogAnswerer answerer(path);
    m_view->copyToFileSlot();
    // Three dialogs: the file name, the question about the existing file, the error box. The count
    // is checked first because the next lines index the list.
    QCOMPARE(answerer.seen.size(), 3);
    QVERIFY2(answerer.seen[1].contains("already exists"), qPrintable(answerer.seen[1]));
    QCOMPARE(answerer.seen[2], "box: Сохранить в файл...: " + reason);
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    if (device) {
        QVERIFY(S_ISCHR(info.st_mode));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
    }
    disk.release();
    // QDir::System makes the listing include the device node. One entry means that the failed save
    // left no temporary file beside the target.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::System).size(), 1);
}

TERVANE_GUITEST_MAIN(TestCopyTableView)
#include "tst_copytableview.moc"
