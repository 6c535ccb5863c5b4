/*
 * Builds the main window around the device form and wires its tool bars and menus to the form and
 * to the window's own slots. The constructor's order matters: the model list and the tool bar
 * boxes are filled before readSettings runs, and the selected model is applied last. The model
 * path lives in a string reached through a pointer, which a choice in the list or the file dialog
 * overwrites. Device buttons act on the form directly, without passing through the window.
 */
#include "gui/mainwindow.h"

#include "gui/addressspinbox.h"
#include "gui/childlauncher.h"
#include "gui/iodeviceform.h"
#include "gui/modelpaths.h"
#include "gui/statusnote.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWhatsThis>

namespace {

const char version[] = "Valtor Tervane 1.00.8153";
const char modelFolder[] = ":/xml/device_models";
} // namespace

// Without a modelPath the window works on the global currentModelPath. A string passed in must
// outlive the window, which keeps the pointer and writes through it.
MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags, QString *modelPath)
    : QMainWindow(parent, flags), ui(new Ui::MainWindowClass),
      modelPath(modelPath ? modelPath : &currentModelPath),
      launcher(std::make_unique<ChildLauncher>())
{
    ui->setupUi(this);
    ui->io_dev_form->attachTabs(ui->tabWidget);
    connect(ui->io_dev_form, &IODeviceForm::IODeviceCreated, this, &MainWindow::CreateVQ580Window);
    fillModelList();
    ui->menuBar->addAction(QWhatsThis::createAction(this));
    ui->dockWidget->hide();
    addDeviceButtons();
    buildAboutBox();
    setWindowTitle(QString::fromUtf8("Программа коммуникации ") + QLatin1String(version));
    buildLineToolBar();
    connectActions();
    // Created before readSettings, whose findings about the settings files and the saved port are
    // shown in it.
    startupNote = StatusNote::add(this, QStringLiteral("startupNote"));
    readSettings();
    // Setting the list's index from code does not emit activated, so the path of the selected
    // entry is applied here by a direct call.
    xml_file_changed(ui->xml_files_box->currentIndex());
}

MainWindow::~MainWindow()
{
    // The device's threads end while its views and the port are still there.
    ui->io_dev_form->CloseIODevice();
    // Frees only the structure of pointers; the widgets are children of the window and go with it.
    // The form's destructor closes the device once more, which does nothing now that its port is
    // null.
    delete ui;
}

// Takes ownership and destroys the launcher held before. It must not be null, since launch() uses
// it unchecked.
void MainWindow::setLauncher(std::unique_ptr<ChildLauncher> l)
{
    launcher = std::move(l);
}

IODeviceForm *MainWindow::deviceForm() const
{
    return ui->io_dev_form;
}

void MainWindow::connectActions()
{
    const struct
    {
        QAction *action;
        void (MainWindow::*slot)();
    } links[] = {
        {ui->actionOpen_device_file, &MainWindow::OpenDeviceFile},
        {ui->actionRun_This_Program, &MainWindow::run_himself_Tervane},
        {ui->actionRun_Merkon_Data_Converter, &MainWindow::run_himself_Merkon_Data_Converter},
        {ui->actionRun_flash_Pivlo, &MainWindow::run_himself_FLASH_PIVLO},
        {ui->actionVQ580_load_serial_number, &MainWindow::run_himself_VQ_Serial_Number},
        {ui->actionKM_16DI, &MainWindow::run_himself_Configure_KM16DI},
        {ui->actionKM_8AI, &MainWindow::run_himself_Configure_KM8AI},
        {ui->actionSiemensTC65T, &MainWindow::run_himself_Configure_TC65T},
        {ui->actionConfigure_ORX5100, &MainWindow::run_himself_Configure_ORX5100},
        {ui->actionFan_ON, &MainWindow::run_himself_Configure_ORX5100_fan_on},
        {ui->actionFan_OFF, &MainWindow::run_himself_Configure_ORX5100_fan_off},
        {ui->actionTEN_ON, &MainWindow::run_himself_Configure_ORX5100_warmer_on},
        {ui->actionTEN_OFF, &MainWindow::run_himself_Configure_ORX5100_warmer_off},
    };
    // The slots take no arguments, so the checked flag that triggered carries is dropped.
    for (const auto &link : links)
        connect(link.action, &QAction::triggered, this, link.slot);
    connect(ui->actionExit, &QAction::triggered, this, &MainWindow::close);
}

void MainWindow::fillModelList()
{
    // Entry 0 is the path in force at start, and the resource models follow it sorted by name.
    modelFiles << QFileInfo(*modelPath);
    modelFiles << QDir(QLatin1String(modelFolder))
                      .entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::NoSymLinks,
                                     QDir::Name);
    for (const QFileInfo &file : qAsConst(modelFiles))
        ui->xml_files_box->addItem(file.baseName());
    // Positions below this count index modelFiles, and the entry added next lies just past them.
    // With 12 resource models the count is 13, and index 13 is "Other Device", which opens the
    // file dialog.
    modelFileCount = modelFiles.size();
    ui->xml_files_box->addItem(QStringLiteral("Other Device"));
    ui->xml_files_box->setCurrentIndex(0);
    // activated comes only from the user, and also when the same entry is picked again, so "Other
    // Device" can open the dialog twice in a row.
    connect(ui->xml_files_box, QOverload<int>::of(&QComboBox::activated), this,
            &MainWindow::xml_file_changed);
    ui->mainToolBar->addWidget(ui->xml_files_box);
}

void MainWindow::addDeviceButtons()
{
    IODeviceForm *form = ui->io_dev_form;
    const struct
    {
        const char *text;
        void (IODeviceForm::*slot)();
    } buttons[] = {
        {"Начать опрос", &IODeviceForm::create_device_asked},
        {"Открыть", &IODeviceForm::create_device_not_asked},
        {"Редактирование", &IODeviceForm::create_device_editing},
        {"Закрыть", &IODeviceForm::CloseIODevice},
    };
    // The first three slots reach createDevice with modes 1, 0 and 2, and each closes an open
    // device before it opens the port again.
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.text));
        ui->mainToolBar->addWidget(button);
        connect(button, &QPushButton::clicked, form, b.slot);
    }
}

void MainWindow::buildAboutBox()
{
    aboutBox = new QMessageBox(this);
    // CustomizeWindowHint drops the default title bar buttons, and no close button is asked for in
    // their place.
    aboutBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                             | Qt::CustomizeWindowHint);
    aboutBox->setText(QString::fromUtf8("Программа коммуникации\n") + QLatin1String(version));
    aboutBox->setWindowTitle(QString::fromUtf8("О программе"));
    aboutBox->setInformativeText(
        QString::fromUtf8("Опрос, проверка и настройка устройств Modbus RTU по последовательным линиям."));
    connect(ui->actionAbout_program, &QAction::triggered, aboutBox, &QWidget::show);
}

void MainWindow::buildLineToolBar()
{
    IODeviceForm *form = ui->io_dev_form;
    speedBox = new QComboBox;
    // Only the texts are copied; the rates stay as item data in the form's list. The connection
    // below passes bare indexes, so both lists must keep the same order.
    for (int i = 0; i < form->speedList()->count(); ++i)
        speedBox->addItem(form->speedList()->itemText(i));
    addressBox = new AddressSpinBox;
    connect(addressBox, QOverload<int>::of(&QSpinBox::valueChanged), form,
            &IODeviceForm::setHardwareAddress);
    portBox = new QComboBox;
    // The form filled its own list from the same names, so an index means the same port in both.
    // Filling comes before the connections, so the jump from -1 to 0 on the first item triggers
    // nothing.
    portBox->addItems(form->portNames());

    QToolBar *bar = ui->SecondToolBar;
    const struct
    {
        const char *label;
        QWidget *box;
    } fields[] = {{"Порт ", portBox}, {"Адрес устройства ", addressBox}, {"Скорость ", speedBox}};
    for (const auto &f : fields) {
        if (f.box != portBox)
            bar->addSeparator();
        bar->addWidget(new QLabel(QString::fromUtf8(f.label)));
        f.box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar->addWidget(f.box);
    }
    // One way only: the tool bar sets the form.
    connect(portBox, QOverload<int>::of(&QComboBox::currentIndexChanged), form->portList(),
            &QComboBox::setCurrentIndex);
    // A port chosen answers the word that the saved one is missing; what
    // else start-up could not do stays said.
    connect(portBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // An index of -1 means that no port is chosen and leaves the note standing. Once
        // portMissing is empty, later choices skip this branch.
        if (index >= 0 && !portMissing.isEmpty()) {
            portMissing.clear();
            showStartupNote();
        }
    });
    connect(speedBox, QOverload<int>::of(&QComboBox::currentIndexChanged), form->speedList(),
            &QComboBox::setCurrentIndex);
}

bool MainWindow::close()
{
    // Sends the window a close event, which closeEvent handles; false means that the event was
    // refused and the window stays.
    return QWidget::close();
}

void MainWindow::OpenDeviceFile()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Device File"), QString(), QStringLiteral("XML files (*.xml);;Other files (*.*);;"));
    // A cancelled dialog returns an empty path, and the earlier model stays in force.
    if (!path.isEmpty())
        *modelPath = path;
}

void MainWindow::CreateVQ580Window(QIODevice *)
{
}

void MainWindow::xml_file_changed(int index)
{
    // No entry is selected, so the path is left as it was.
    if (index < 0)
        return;
    if (index < modelFileCount)
        *modelPath = modelFiles.at(index).absoluteFilePath();
    else
        OpenDeviceFile();
}
