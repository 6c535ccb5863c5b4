/*
 * Joins the pairs table, its model and its delegate in a dialog with buttons for adding, inserting
 * and deleting lines. The owner hands a descriptor in with setPairs, waits for saveRequested and
 * then fetches the edited copy with pairs. The buttons work on the model alone, and the view
 * follows through the model's row signals. The dialog keeps no data of its own.
 */
#include "gui/paireditwidget.h"

#include "gui/paireditdelegate.h"
#include "gui/paireditmodel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// CustomizeWindowHint switches off the default title bar buttons, so only the hints named here
// apply. The view does not take over its model or delegate; as children of the dialog they are
// deleted with it.
PairEditWidget::PairEditWidget(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      addLineButton(new QPushButton(QStringLiteral("Добавить"), this)),
      insertLineButton(new QPushButton(QStringLiteral("Вставить"), this)),
      deleteLineButton(new QPushButton(QStringLiteral("Удалить"), this)),
      pairView(new QTableView(this)), pairModel(new PairEditModel(this)),
      pairDelegate(new PairEditDelegate(this))
{
    auto buttons = new QHBoxLayout;
    buttons->addWidget(addLineButton);
    buttons->addWidget(insertLineButton);
    buttons->addWidget(deleteLineButton);
    auto column = new QVBoxLayout(this);
    column->addLayout(buttons);
    column->addWidget(pairView);
    pairView->setModel(pairModel);
    pairView->setItemDelegate(pairDelegate);

    // Buttons act on pressed(): the dialog never takes a default button's
    // Enter for itself.
    for (QPushButton *button : {addLineButton, insertLineButton, deleteLineButton})
        button->setAutoDefault(false);
    // These connections are looked up by name at run time: a renamed slot still compiles, but its
    // button then does nothing.
    connect(addLineButton, SIGNAL(pressed()), this, SLOT(addLine()));
    connect(insertLineButton, SIGNAL(pressed()), this, SLOT(insLine()));
    connect(deleteLineButton, SIGNAL(pressed()), this, SLOT(delLine()));
}

void PairEditWidget::setPairs(const ParamDescriptor &descriptor)
{
    pairModel->setDescriptor(descriptor);
    pairView->resizeColumnsToContents();
    pairView->resizeRowsToContents();
}

ParamDescriptor PairEditWidget::pairs()
{
    return pairModel->descriptor();
}

void PairEditWidget::addLine()
{
    pairModel->addPair(pairModel->rowCount());
    pairView->resizeRowsToContents();
}

void PairEditWidget::insLine()
{
    const QModelIndex current = pairView->currentIndex();
    // The new line goes above the current one and pushes it down; without a current cell it goes
    // to the end, as in addLine.
    pairModel->addPair(current.isValid() ? current.row() : pairModel->rowCount());
    pairView->resizeRowsToContents();
}

void PairEditWidget::delLine()
{
    const QModelIndex current = pairView->currentIndex();
    if (current.isValid())
        pairModel->removePair(current.row());
    // The view moves its current cell to a neighbouring line when the line is removed. Selecting
    // that line shows what the next press will delete; after the last line there is none.
    const QModelIndex now = pairView->currentIndex();
    if (now.isValid())
        pairView->selectRow(now.row());
}

void PairEditWidget::closeEvent(QCloseEvent *event)
{
    // Leaving the current cell commits an editor still open on it, so what
    // was typed last is among the pairs handed back.
    pairView->setCurrentIndex(QModelIndex());
    // Sent after the commit and before the dialog closes, so a directly connected receiver can
    // call pairs() in its slot and get the last edit too.
    emit saveRequested();
    QDialog::closeEvent(event);
}
