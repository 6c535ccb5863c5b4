/*
 * Builds the tab of one device and keeps it in step with a protocol that runs in its own thread
 * and a model that may be deleted before the view. The constructor chooses the table model by mode
 * and lets a builder add the controls. Slots reach the protocol and the descriptors through the
 * current tableModel, so once the model is gone these lookups give null. In the test view each
 * model reset leads to watchProtocol, which moves the connections to the protocol now bound and
 * refreshes the toggle and menu actions.
 */
#include "gui/testwidget.h"

#include "engine/hwunit.h"
#include "engine/modbuswatcher.h"
#include "gui/inputdatadelegate.h"
#include "gui/paireditwidget.h"
#include "gui/testmodel.h"

#include <QAction>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// Digits, bytes, identifier, sign, point and the empty last column: what
// the test view has no use for.
const int hiddenTestColumns[] = {5, 6, 7, 9, 10, 13};

// Kept as UTF-8 bytes and turned into a QString with fromUtf8 at each use.
const char *startText = "Начать опрос устройства";
const char *stopText = "Остановить опрос устройства";

} // namespace

TestWidget::TestWidget(HWUnit *unit, int mode, QWidget *parent)
    : QWidget(parent), hwUnit(unit), tableView(new QTableView(this)), contextMenu(new QMenu(this))
{
    // The default for modes without a builder; buildTestView and buildEditView replace it with
    // their own model.
    tableModel = unit ? unit->paramModel : nullptr;
    // Connected in every mode, but the table sends this signal only under the CustomContextMenu
    // policy, which the two builders set. In other modes no menu opens.
    connect(tableView, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(popupTest(QPoint)));
    auto *grid = new QGridLayout(this);
    auto *buttons = new QHBoxLayout;
    grid->addLayout(buttons, 0, 0);
    if (unit && (mode == 0 || mode == 1))
        buildTestView(buttons, mode == 1);
    else if (unit && mode == 2)
        buildEditView(buttons, grid);
    else
        tableView->setModel(tableModel);
    if (failureNotice)
        grid->addWidget(failureNotice, 1, 0);
    // Only the test view has a notice, which takes row 1 and moves the table to row 2. In the edit
    // view the table stays in row 1, above the fields that buildEditView put in row 2.
    grid->addWidget(tableView, failureNotice ? 2 : 1, 0);
    tableView->resizeColumnsToContents();
    tableView->resizeRowsToContents();
    // Must follow the builders, as they change tableModel: the model to watch is the one finally
    // shown.
    if (tableModel)
        connect(tableModel, &QObject::destroyed, this, &TestWidget::deviceGone);
}

void TestWidget::buildTestView(QHBoxLayout *buttons, bool polling)
{
    tableModel = hwUnit->testModel;
    tableView->setModel(tableModel);
    failureNotice = makeFailureNotice();
    pollButton = new QPushButton(QString::fromUtf8(startText), this);
    pollButton->setCheckable(true);
    buttons->addWidget(pollButton);
    // Columns can be hidden only once the model is set, because the header has no sections before
    // that.
    for (int column : hiddenTestColumns)
        tableView->hideColumn(column);
    // The view does not own its delegate, so this widget is given as the parent that deletes it.
    tableView->setItemDelegate(new InputDataDelegate(this));
    tableView->setSelectionMode(QAbstractItemView::MultiSelection);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // testActions holds just the two reads that must be disabled during cyclic polling. Clearing
    // the selection is left out and stays available.
    testActions << contextMenu->addAction(QStringLiteral("Тест выбранного по одному"), this,
                                          SLOT(customSingleTestSlot()));
    testActions << contextMenu->addAction(QStringLiteral("Тест выбранного группами"), this,
                                          SLOT(customSpanTestSlot()));
    contextMenu->addSeparator();
    contextMenu->addAction(QStringLiteral("Снять выделение"), tableView, SLOT(clearSelection()));
    // Polling shows only while a protocol thread runs that can poll.
    Protocol *p = protocol();
    // The toggle is set before its signal is connected, so the slot is called by hand. With the
    // connection made first it would run twice.
    if (polling && p && p->isRunning()) {
        pollButton->setChecked(true);
        testRunningBtnCheckedSlot(true);
    }
    connect(pollButton, SIGNAL(toggled(bool)), this, SLOT(testRunningBtnCheckedSlot(bool)));
    // Values arrive after the columns were sized: the value column grows
    // with them, a few times a second at most, so that no value is cut.
    valueWidthCheck = new QTimer(this);
    valueWidthCheck->setSingleShot(true);
    valueWidthCheck->setInterval(200);
    connect(valueWidthCheck, &QTimer::timeout, this, &TestWidget::widenValueColumn);
    connect(tableModel, &QAbstractItemModel::dataChanged, valueWidthCheck,
            [this](const QModelIndex &from, const QModelIndex &to) {
                // A change counts when its span includes the value column: columns 1 to 4 do,
                // column 2 alone does not. A timer already running is not restarted, otherwise a
                // steady stream of values would put the check off for ever. At 200 ms this gives
                // at most five checks a second.
                if (from.column() <= TestModel::ValueColumn &&
                    to.column() >= TestModel::ValueColumn && !valueWidthCheck->isActive())
                    valueWidthCheck->start();
            });
    watchProtocol();
    // The glue binds the table to the chosen protocol with a reset.
    connect(tableModel, &QAbstractItemModel::modelReset, this, &TestWidget::watchProtocol);
}

ParamModel *TestWidget::paramModel() const
{
    return qobject_cast<ParamModel *>(tableModel.data());
}

Protocol *TestWidget::protocol() const
{
    ParamModel *model = paramModel();
    return model ? model->protocol() : nullptr;
}

ParamDescriptor *TestWidget::descriptorOfRow(int row) const
{
    ParamModel *model = paramModel();
    return model ? model->descriptorAt(row) : nullptr;
}

// Follows the thread of the protocol the table is bound to, and shows the
// writes and polls it reports as failed and the loss of its line.
void TestWidget::watchProtocol()
{
    // A reset can come with the same protocol still bound, as setParameters and setDescriptors
    // reset the model too. Without the disconnect each failure would then be shown twice.
    for (const QMetaObject::Connection &c : protocolConnections)
        disconnect(c);
    protocolConnections.clear();
    if (Protocol *p = protocol()) {
        protocolConnections << connect(p, &QThread::started, this, &TestWidget::showPollingState);
        protocolConnections << connect(p, &QThread::finished, this, &TestWidget::showPollingState);
        protocolConnections << connect(p, &Protocol::lineLost, this, &TestWidget::showLineLost);
        // Refused writes and failed polls are reported by ModbusWatcher alone. Other protocols are
        // followed just for their thread's state and the loss of the line.
        if (auto *modbus = qobject_cast<ModbusWatcher *>(p)) {
            protocolConnections << connect(modbus, &ModbusWatcher::SetSettingsFailed, this,
                                           &TestWidget::showWriteFailure);
            protocolConnections << connect(modbus, &ModbusWatcher::pollFailures, this,
                                           &TestWidget::showPollFailures);
        }
    }
    showPollingState();
}

void TestWidget::showPollingState()
{
    if (!pollButton)
        return;
    Protocol *p = protocol();
    const bool running = p && p->isRunning();
    // Unchecking emits toggled, and testRunningBtnCheckedSlot then resets the button's text and
    // colour and pauses the protocol. It comes before the loop below, which reads isChecked. A
    // thread that starts does not switch the toggle on by itself.
    if (!running && pollButton->isChecked())
        pollButton->setChecked(false);
    pollButton->setEnabled(running);
    for (QAction *action : testActions)
        action->setEnabled(running && !pollButton->isChecked());
}

void TestWidget::testRunningBtnCheckedSlot(bool checked)
{
    if (!pollButton)
        return;
    Protocol *p = protocol();
    // The blocker keeps setChecked from calling this slot again through toggled. Clearing checked
    // then sends this same call through the off branch, which restores the button's look.
    if (checked && !(p && p->isRunning())) {
        // Nothing would poll: the toggle stays off.
        QSignalBlocker blocker(pollButton);
        pollButton->setChecked(false);
        checked = false;
    }
    if (checked) {
        pollButton->setPalette(QPalette(Qt::green));
        pollButton->setText(QString::fromUtf8(stopText));
        // The mode is set before resume, so that it is in place when the thread goes on. p cannot
        // be null here, as the test above has cleared checked in that case.
        p->setCyclic(true);
        p->resume();
    } else {
        pollButton->setPalette(QPalette());
        pollButton->setText(QString::fromUtf8(startText));
        if (p)
            p->pause();
        // With polling off no answer would come to take the notice down.
        hidePollFailures();
    }
    for (QAction *action : testActions)
        action->setEnabled(!checked && p && p->isRunning());
}

void TestWidget::widenValueColumn()
{
    // Called through the base class because QTableView declares its override protected. The call
    // is virtual, so the table's own measuring still runs.
    const QAbstractItemView *view = tableView;
    const int wanted = view->sizeHintForColumn(TestModel::ValueColumn);
    // The column only grows: at width 80 a hint of 60 changes nothing, so it does not jump as
    // values get shorter and then longer.
    if (wanted > tableView->columnWidth(TestModel::ValueColumn))
        tableView->setColumnWidth(TestModel::ValueColumn, wanted);
}

QList<int> TestWidget::selectedParamIds() const
{
    QList<int> ids;
    // A view without a model has no selection model.
    if (!tableView->selectionModel())
        return ids;
    // In the test view only name cells can be selected, so each selected row gives its identifier
    // once.
    for (const QModelIndex &index : tableView->selectionModel()->selectedIndexes())
        if (const ParamDescriptor *d = descriptorOfRow(index.row()))
            ids << d->paramId;
    return ids;
}

void TestWidget::customSingleTestSlot()
{
    if (ParamModel *model = paramModel())
        model->startSingleTests(selectedParamIds());
}

void TestWidget::customSpanTestSlot()
{
    if (ParamModel *model = paramModel())
        model->startGroupTests(selectedParamIds());
}

void TestWidget::popupTest(QPoint)
{
    // The signal's point is relative to the table while exec wants screen coordinates, so the
    // cursor's position is used instead.
    contextMenu->exec(QCursor::pos());
}

void TestWidget::defaultTestSlot()
{
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(QStringLiteral("Connected"));
    box->show();
}

// One box lists every write the device refused since it was opened; it
// does not block, so values go on arriving while it is up.
void TestWidget::showWriteFailure(int paramId, const QString &reason)
{
    // Stands in for the name when no row has this identifier: a refusal for an unlisted parameter
    // 12 reads "12: reason".
    QString name = QString::number(paramId);
    if (ParamModel *model = paramModel())
        for (int row = 0; row < model->rowCount(); ++row)
            if (descriptorOfRow(row)->paramId == paramId)
                name = descriptorOfRow(row)->name;
    // The two-argument arg fills both places in one pass, so a "%2" inside a parameter's name
    // stays as it is.
    const QString line = QStringLiteral("%1: %2").arg(name, reason);
    // Plain lines, one a write, so that none of them is wrapped.
    if (failureBox) {
        failureBox->setText(failureBox->text() + QLatin1Char('\n') + line);
        return;
    }
    // The box deletes itself when closed and failureBox, a QPointer, turns null with it. The next
    // refusal therefore opens a new box with an empty history.
    failureBox = new QMessageBox(QMessageBox::Warning, QStringLiteral("Запись параметров"),
                                 QStringLiteral("Устройство не приняло значения:\n") + line,
                                 QMessageBox::Ok, this);
    failureBox->setTextFormat(Qt::PlainText);
    failureBox->setAttribute(Qt::WA_DeleteOnClose);
    failureBox->setWindowModality(Qt::NonModal);
    failureBox->show();
}

void TestWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer exists only in the test view, so the columns of the other views keep their widths.
    if (valueWidthCheck)
        widenValueColumn();
}

void TestWidget::deviceGone()
{
    // By the time destroyed is emitted the QPointer tableModel is already null, so paramModel()
    // and protocol() give null. The null hwUnit stops a later save, and the pairs dialog closes
    // because its descriptor went with the model.
    hwUnit = nullptr;
    protocolConnections.clear();
    if (pairDialog)
        pairDialog->close();
    setEnabled(false);
}
