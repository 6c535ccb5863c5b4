/*
 * Runs the bench window: the user picks line settings, loads a plan and starts a test, whose lines
 * arrive in a text pane. A test lives in a PlanRun thread that m_run points to from runTest()
 * until stopRun() collects it, and a non-null m_run is how closing knows a test is under way. The
 * controls for line and plan are disabled in between. Settings are read once at construction and
 * written when a close is accepted.
 */
#include "vur/vur_mainwindow.h"

#include "gui/customdelegate.h"
#include "gui/editableparammodel.h"
#include "gui/statusnote.h"
#include "ui_vur_mainwindow.h"
#include "vur/createplandialog.h"
#include "vur/openfiledialog.h"
#include "vur/planrun.h"
#include "vur/vursettings.h"

#include <QCloseEvent>
#include <QDebug>
#include <QMessageBox>
#include <QTableView>

#include <cstdio>

namespace {

const QString warningTitle = QStringLiteral("ZODE");

// Selects the item whose text is exactly text; none when there is no such
// item, so a stored text the box does not offer shows as empty.
void selectText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

// fillComboBoxes() has to come before readSettings(), because a stored text can only be selected
// once its item exists.
vur_MainWindow::vur_MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::vur_MainWindow)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("ZODE"));
    ui->currPlanView->setReadOnly(true);
    connect(ui->exit, &QAction::triggered, this, &QWidget::close);
    connect(ui->createplan, &QAction::triggered, this, &vur_MainWindow::createPlan);
    fillComboBoxes();
    readSettings();
    buildParamTable();
}

vur_MainWindow::~vur_MainWindow()
{
    // Without the stop request first, the wait in stopRun() would last for the rest of the test.
    // Even so it can take as long as a write-back to the device needs.
    if (m_run)
        m_run->requestStop();
    reportUnconfirmed(stopRun(), false);
    // The table and its model refer to testDescriptors, which goes before
    // the window's children would.
    delete m_paramTable;
    delete m_paramModel;
    delete ui;
}

void vur_MainWindow::fillComboBoxes()
{
    QStringList ports;
    for (int n = 1; n <= 9; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    ui->Port->addItems(ports);
    ui->BaudRate->addItems({"1200", "2400", "4800", "9600", "19200", "28800", "57600", "115200"});
    ui->DataBits->addItems({"8", "7"});
    ui->Parity->addItems({"None", "Even", "Odd"});
    ui->StopBits->addItems({"1", "2"});
}

void vur_MainWindow::buildParamTable()
{
    for (int n = 0; n <= 10; ++n) {
        ParamDescriptor d;
        d.makeTestParameter(n);
        testDescriptors.append(d);
    }
    m_paramModel = new EditableParamModel(this);
    m_paramModel->descriptors = &testDescriptors;
    m_paramTable = new QTableView(ui->responseBox);
    m_paramTable->setObjectName(QStringLiteral("paramTable"));
    m_paramTable->setModel(m_paramModel);
    m_paramTable->setItemDelegate(new CustomDelegate(m_paramTable));
    m_paramTable->resizeColumnsToContents();
    // The form's own table above stays empty; the parameters get the room.
    ui->responseLayout->setStretch(0, 1);
    ui->responseLayout->addWidget(m_paramTable, 3);
}

void vur_MainWindow::readSettings()
{
    VurSettings settings;
    QString error;
    if (!settings.read(VurSettings::fileName, &error))
        StatusNote::set(this, StatusNote::add(this, QStringLiteral("settingsNote")),
                        QStringLiteral("%1 не прочитан, настройки по умолчанию: %2")
                            .arg(VurSettings::fileName, error));
    ui->deviceID->setValue(settings.address);
    selectText(ui->Port, settings.port);
    selectText(ui->BaudRate, settings.baudRate);
    selectText(ui->Parity, settings.parity);
    selectText(ui->DataBits, settings.dataBits);
    selectText(ui->StopBits, settings.stopBits);
}

void vur_MainWindow::writeSettings()
{
    VurSettings settings;
    settings.address = ui->deviceID->value();
    settings.port = ui->Port->currentText();
    settings.baudRate = ui->BaudRate->currentText();
    settings.parity = ui->Parity->currentText();
    settings.dataBits = ui->DataBits->currentText();
    settings.stopBits = ui->StopBits->currentText();
    QString error;
    if (!settings.write(VurSettings::fileName, &error))
        QMessageBox::warning(this, warningTitle,
                             QStringLiteral("Настройки не сохранены в %1: %2")
                                 .arg(VurSettings::fileName, error));
}

void vur_MainWindow::closeEvent(QCloseEvent *event)
{
    // A close during a test is only noted, since the thread may still be putting a device value
    // back. The event loop keeps running, runFinished() calls close() again, and by then m_run is
    // null, so the settings are saved and the window goes.
    if (m_run) {
        m_closeAfterRun = true;
        m_run->requestStop();
        statusBar()->showMessage(QStringLiteral("Тест останавливается…"));
        event->ignore();
        return;
    }
    writeSettings();
    event->accept();
}

void vur_MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void vur_MainWindow::createPlan()
{
    m_planDialog = new CreatePlanDialog(this);
    m_planDialog->show();
}

// setupUi() connects this slot by its name, which must therefore match the openPlan widget. Each
// click makes a new dialog owned by the window, which is why setRunning() searches for all of
// them.
void vur_MainWindow::on_openPlan_clicked()
{
    m_openDialog = new OpenFileDialog(this);
    connect(m_openDialog, &OpenFileDialog::openFile, this, &vur_MainWindow::openFile);
    m_openDialog->show();
}

void vur_MainWindow::openFile(const QString &path)
{
    const QString fileName = path + TestPlan::extension;
    QString error;
    // A failed read leaves m_plan alone, so the plan, its text and the count on show still belong
    // together.
    if (!m_plan.read(fileName, &error)) {
        QMessageBox::warning(this, warningTitle,
                             QStringLiteral("План %1 не загружен: %2").arg(fileName, error));
        return;
    }
    m_requestCount = m_plan.requestCount;
    ui->reqNum->setValue(m_requestCount);
    ui->currPlanView->clear();
    for (const QString &line : m_plan.lines())
        ui->currPlanView->appendPlainText(line);
    qDebug() << "opened";
}

void vur_MainWindow::on_BeginTest_clicked()
{
    // Disabled first, so no second click can start a test while m_run is in use.
    setRunning(true);
    runTest();
}

// Plan dialogs opened before the run would load another plan under it.
void vur_MainWindow::setRunning(bool running)
{
    const QList<QWidget *> changers = {ui->deviceID, ui->Port,   ui->BaudRate,
                                       ui->Parity,   ui->DataBits, ui->StopBits,
                                       ui->reqNum,   ui->openPlan, ui->BeginTest};
    for (QWidget *w : changers)
        w->setEnabled(!running);
    for (OpenFileDialog *d : findChildren<OpenFileDialog *>())
        d->setEnabled(!running);
}

LineSettings vur_MainWindow::lineSettings() const
{
    LineSettings line;
    line.port = ui->Port->currentText();
    line.baudRate = ui->BaudRate->currentText().toInt();
    const QString parity = ui->Parity->currentText();
    // Only the first letter goes on: N, E or O. An empty box gives 0, as toInt() does for the
    // numbers.
    line.parity = parity.isEmpty() ? 0 : parity.at(0).toLatin1();
    line.dataBits = ui->DataBits->currentText().toInt();
    line.stopBits = ui->StopBits->currentText().toInt();
    line.slave = ui->deviceID->value();
    return line;
}

void vur_MainWindow::runTest()
{
    m_requestCount = ui->reqNum->value();
    // PlanRun copies the plan and the settings, so its thread shares neither variable with the
    // window.
    m_run = new PlanRun(m_plan, m_requestCount, lineSettings(), this);
    // These signals are emitted in the run's thread, so Qt queues them to the window's thread,
    // where widgets may be touched; passing this as context does the same for the lambda.
    connect(m_run, &PlanRun::paneLine, ui->plainTextEdit, &QPlainTextEdit::appendPlainText);
    connect(m_run, &PlanRun::failed, this, [this](const QString &reason) {
        QMessageBox::warning(this, warningTitle, QStringLiteral("Тест не выполнен: ") + reason);
    });
    connect(m_run, &QThread::finished, this, &vur_MainWindow::runFinished);
    m_run->start();
}

void vur_MainWindow::runFinished()
{
    // stopRun() must clear m_run before close(), or closeEvent() would take the test as still
    // running and ignore the close again.
    const QStringList unconfirmed = stopRun();
    setRunning(false);
    reportUnconfirmed(unconfirmed, !m_closeAfterRun);
    if (m_closeAfterRun)
        close();
}

QStringList vur_MainWindow::stopRun()
{
    if (!m_run)
        return {};
    // finished() is emitted just before the thread ends; wait() makes sure it has, so the list can
    // be read without a lock. deleteLater() suits a call from a slot that the run itself
    // triggered.
    m_run->wait();
    const QStringList unconfirmed = m_run->unconfirmedWriteBacks();
    m_run->deleteLater();
    m_run = nullptr;
    return unconfirmed;
}

void vur_MainWindow::reportUnconfirmed(const QStringList &lines, bool windowStays)
{
    if (lines.isEmpty())
        return;
    if (windowStays) {
        // A long run repeats the same line; the pane has them all.
        QStringList shown = lines;
        // Duplicates go before counting: 14 different lines show the first 10 and a closing line
        // for the other 4.
        shown.removeDuplicates();
        const int most = 10;
        if (shown.size() > most) {
            const int more = shown.size() - most;
            shown = shown.mid(0, most);
            shown << QStringLiteral("и ещё %1").arg(more);
        }
        QMessageBox::warning(this, warningTitle,
                             QStringLiteral("Устройство может хранить значения теста:\n") +
                                 shown.join(QLatin1Char('\n')));
        return;
    }
    // A box would need a window that is about to go, so each line goes to stderr instead, repeats
    // included.
    for (const QString &line : lines)
        std::fprintf(stderr, "vur: %s\n", line.toLocal8Bit().constData());
}
