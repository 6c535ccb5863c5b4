#ifndef COPYTABLEVIEW_H
#define COPYTABLEVIEW_H

#include <QTableView>

class QAction;

// The history viewer's table: shows the history model and takes the
// selected cells out as tab-separated text, to the clipboard (Ctrl+C or
// the context action "Копировать") or into a file (the context action
// "Копировать в файл", written in Windows-1251). Every line starts with the
// row's header and its time; a heading line names the columns. The
// keyboard does nothing else here. With nothing selected there is nothing
// to copy, and nothing happens. GUI thread.
class CopyTableView : public QTableView
{
    Q_OBJECT
public:
    explicit CopyTableView(QWidget *parent = nullptr);

    // The selection as text; empty when nothing is selected.
    QString selectionText() const;

    QAction *copyAction;
    QAction *copyToFileAction;

public slots:
    void copySlot();
    void copyToFileSlot();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString cellText(int row, int column) const;
    QString verticalHeaderText(int row) const;
};

#endif
