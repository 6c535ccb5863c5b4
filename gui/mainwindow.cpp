#include "gui/mainwindow.h"

#include "gui/addressspinbox.h"
#include "gui/childlauncher.h"
#include "gui/iodeviceform.h"
#include "gui/modelpaths.h"
#include "platform/inisettings.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QWhatsThis>

namespace {

const char version[] = "Valtor Tervane 1.00.8153";
const char modelFolder[] = ":/xml/device_models";
// The settings store's names; on Windows they named its registry key.
const char organization[] = "Valtor";
const char application[] = "Tervane";
// A first start opens at this size: both tool bars whole, and room for the
// frame and a task bar on a 1024x768 screen.
const QSize firstStartSize(960, 640);

// Windows placed at the screen's very edge (or off it) come back inside.
int onScreen(int coordinate)
{
    return coordinate < 1 ? 10 : coordinate;
}

const QStringList &ownKeys()
{
    static const QStringList keys{"BaudRate",    "Port",        "PortName",     "Device",
                                  "WindowPosX",  "WindowPosY",  "WindowHeight", "WindowWidth",
                                  "WindowMaximized"};
    return keys;
}

} // namespace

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
    readSettings();
    xml_file_changed(ui->xml_files_box->currentIndex());
}

MainWindow::~MainWindow()
{
    // The device's threads end while its views and the port are still there.
    ui->io_dev_form->CloseIODevice();
    delete ui;
}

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
    for (const auto &link : links)
        connect(link.action, &QAction::triggered, this, link.slot);
    connect(ui->actionExit, &QAction::triggered, this, &MainWindow::close);
}

void MainWindow::fillModelList()
{
    modelFiles << QFileInfo(*modelPath);
    modelFiles << QDir(QLatin1String(modelFolder))
                      .entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::NoSymLinks,
                                     QDir::Name);
    for (const QFileInfo &file : qAsConst(modelFiles))
        ui->xml_files_box->addItem(file.baseName());
    modelFileCount = modelFiles.size();
    ui->xml_files_box->addItem(QStringLiteral("Other Device"));
    ui->xml_files_box->setCurrentIndex(0);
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
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.text));
        ui->mainToolBar->addWidget(button);
        connect(button, &QPushButton::clicked, form, b.slot);
    }
}

void MainWindow::buildAboutBox()
{
    aboutBox = new QMessageBox(this);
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
    for (int i = 0; i < form->speedList()->count(); ++i)
        speedBox->addItem(form->speedList()->itemText(i));
    addressBox = new AddressSpinBox;
    connect(addressBox, QOverload<int>::of(&QSpinBox::valueChanged), form,
            &IODeviceForm::setHardwareAddress);
    portBox = new QComboBox;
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
    // A port chosen answers the word that the saved one is missing.
    connect(portBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0 && !portMissing.isEmpty() && statusBar()->currentMessage() == portMissing)
            statusBar()->clearMessage();
    });
    connect(speedBox, QOverload<int>::of(&QComboBox::currentIndexChanged), form->speedList(),
            &QComboBox::setCurrentIndex);
}

void MainWindow::readSettings()
{
    QVariantMap settings;
    QString storeNote;
    const QStringList files = iniSettingsFiles(QLatin1String(organization), QLatin1String(application));
    // QSettings' order: the user's own store first, then the fall-backs.
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
        QVariantMap values;
        QString error;
        if (readIniSettings(*file, ownKeys(), &values, &error))
            settings.insert(values);
        else
            storeNote = QString::fromUtf8("Настройки не прочитаны (%1: %2), взяты настройки по умолчанию")
                            .arg(*file, error);
    }
    IODeviceForm *form = ui->io_dev_form;
    form->speedList()->setCurrentIndex(settings.value(QStringLiteral("BaudRate")).toInt());
    speedBox->setCurrentIndex(settings.value(QStringLiteral("BaudRate")).toInt());
    const int port = storedPort(settings);
    form->portList()->setCurrentIndex(port);
    portBox->setCurrentIndex(port);
    if (port < 0 && settings.contains(QStringLiteral("PortName"))) {
        portMissing = QString::fromUtf8("Порт %1 не найден, выберите порт")
                          .arg(settings.value(QStringLiteral("PortName")).toString());
        statusBar()->showMessage(portMissing);
    }
    if (!storeNote.isEmpty())
        statusBar()->showMessage(storeNote);
    ui->xml_files_box->setCurrentIndex(settings.value(QStringLiteral("Device")).toInt());
    const int x = onScreen(settings.value(QStringLiteral("WindowPosX")).toInt());
    const int y = onScreen(settings.value(QStringLiteral("WindowPosY")).toInt());
    QSize size(settings.value(QStringLiteral("WindowWidth")).toInt(),
               settings.value(QStringLiteral("WindowHeight")).toInt());
    if (!settings.contains(QStringLiteral("WindowWidth")) ||
        !settings.contains(QStringLiteral("WindowHeight")))
        size = firstStartSize;
    setGeometry(x, y, size.width(), size.height());
    if (settings.value(QStringLiteral("WindowMaximized")).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
}

// The port by the name it was saved with: the position in the list moves
// as adapters come and go, and another port there is another device. Only
// settings without a name fall back on the position.
int MainWindow::storedPort(const QVariantMap &settings) const
{
    const int index = settings.value(QStringLiteral("Port")).toInt();
    if (!settings.contains(QStringLiteral("PortName")))
        return index;
    return ui->io_dev_form->portNames().indexOf(settings.value(QStringLiteral("PortName")).toString());
}

// Only the user's own store is written, through the checked save (QSettings'
// own save can leave it empty on a full disk). Keys this window does not
// write now, such as the geometry of a maximized window, and everything
// else in the store keep what they were; the fall-backs' keys stay theirs.
void MainWindow::writeSettings()
{
    QVariantMap values;
    IODeviceForm *form = ui->io_dev_form;
    values.insert(QStringLiteral("BaudRate"), form->speedList()->currentIndex());
    values.insert(QStringLiteral("Port"), form->portList()->currentIndex());
    // Without a port chosen the name stays, for when its adapter is back.
    if (form->portList()->currentIndex() >= 0)
        values.insert(QStringLiteral("PortName"), form->portList()->currentData().toString());
    values.insert(QStringLiteral("Device"), ui->xml_files_box->currentIndex());
    if (!isMaximized()) {
        const QRect g = geometry();
        values.insert(QStringLiteral("WindowHeight"), g.height());
        values.insert(QStringLiteral("WindowWidth"), g.width());
        values.insert(QStringLiteral("WindowPosX"), g.x());
        values.insert(QStringLiteral("WindowPosY"), g.y());
    }
    values.insert(QStringLiteral("WindowMaximized"), isMaximized());
    const QString file = iniSettingsFiles(QLatin1String(organization), QLatin1String(application)).first();
    QString error;
    if (!saveIniSettings(file, values, &error))
        QMessageBox::warning(this, windowTitle(),
                             QString::fromUtf8("Настройки не сохранены в %1:\n%2").arg(file, error));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    writeSettings();
    event->accept();
}

bool MainWindow::close()
{
    return QWidget::close();
}

void MainWindow::OpenDeviceFile()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Device File"), QString(), QStringLiteral("XML files (*.xml);;Other files (*.*);;"));
    if (!path.isEmpty())
        *modelPath = path;
}

void MainWindow::CreateVQ580Window(QIODevice *)
{
}

void MainWindow::xml_file_changed(int index)
{
    if (index < 0)
        return;
    if (index < modelFileCount)
        *modelPath = modelFiles.at(index).absoluteFilePath();
    else
        OpenDeviceFile();
}
