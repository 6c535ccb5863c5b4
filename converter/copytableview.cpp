/*
 * Turns the selected cells into tab-separated text and sends it to the clipboard or to a file the
 * user names. Both slots get their text from selectionText, which sorts the selection and then
 * builds the heading and the lines in two passes over it. An empty result makes both slots return
 * without doing anything.
 */
#include "converter/copytableview.h"

#include "platform/checkedsave.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTextCodec>

#include <algorithm>

CopyTableView::CopyTableView(QWidget *parent) : QTableView(parent)
{
    copyAction = new QAction(QStringLiteral("Копировать"), this);
    copyAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    copyToFileAction = new QAction(QStringLiteral("Копировать в файл"), this);
    copyToFileAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    // With this policy the view's own actions form its context menu, so adding an action below
    // both fills the menu and makes its shortcut work.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(copyAction);
    addAction(copyToFileAction);
    copyAction->setEnabled(true);
    copyToFileAction->setEnabled(true);
    connect(copyAction, SIGNAL(triggered()), this, SLOT(copySlot()));
    connect(copyToFileAction, SIGNAL(triggered()), this, SLOT(copyToFileSlot()));
}

void CopyTableView::copySlot()
{
    const QString text = selectionText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// The copy replaces a file of that name only once it is written whole.
void CopyTableView::copyToFileSlot()
{
    const QString text = selectionText();
    if (text.isEmpty())
        return;
    const QString title = QStringLiteral("Сохранить в файл...");
    const QString name = QFileDialog::getSaveFileName(this, title);
    // The dialog returns an empty name when the user cancels.
    if (name.isEmpty())
        return;
    QString error;
    if (!saveWholeFile(name, QTextCodec::codecForName("Windows-1251")->fromUnicode(text), &error))
        QMessageBox::warning(this, title, error);
}

void CopyTableView::keyPressEvent(QKeyEvent *event)
{
    // The base class is not called, so keys it would handle, such as the arrows, do not move the
    // current cell.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_C)
        copySlot();
}

QString CopyTableView::cellText(int row, int column) const
{
    const QVariant value = model()->data(model()->index(row, column));
    // Times in seconds print whole, as in the table's heading, not in the
    // shortest exponent form.
    if (value.userType() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QString CopyTableView::verticalHeaderText(int row) const
{
    return model()->headerData(row, Qt::Vertical).toString();
}

QString CopyTableView::selectionText() const
{
    // Both are null until a model has been set on the view.
    if (!model() || !selectionModel())
        return QString();
    QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty())
        return QString();
    // The selection model promises no order, and the loops below need the cells row by row, left
    // to right.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });

    // The heading names the columns of the first selected row.
    QString text = QStringLiteral("Время\tВремя X");
    int previous = -1;
    for (const QModelIndex &index : indexes) {
        if (index.column() < previous)
            break;
        previous = index.column();
        text += QLatin1Char('\t') + model()
                                       ->headerData(index.column(), Qt::Horizontal)
                                       .toString()
                                       .replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    text += QLatin1Char('\n');

    // Each line opens with the row header and column 0, whether that column is selected or not.
    // Selected cells (2,3), (2,4) and (5,3) give two lines: header of row 2, its column 0, columns
    // 3 and 4; then header of row 5, its column 0 and column 3.
    int current = indexes.first().row();
    text += verticalHeaderText(current) + QLatin1Char('\t') + cellText(current, 0);
    for (const QModelIndex &index : indexes) {
        if (index.row() == current) {
            text += QLatin1Char('\t');
        } else {
            current = index.row();
            text += QLatin1Char('\n') + verticalHeaderText(current) + QLatin1Char('\t') +
                    cellText(current, 0) + QLatin1Char('\t');
        }
        text += cellText(index.row(), index.column());
    }
    return text;
}
