#include "gui/iodeviceform.h"

#include "engine/genericmodbusdevice.h"
#include "engine/hwunit.h"
#include "gui/hwunitwidget.h"
#include "gui/modelpaths.h"
#include "gui/testwidget.h"
#include "platform/boundedfile.h"
#include "platform/portenumerator.h"
#include "platform/serialline.h"
#include "ui_iodeviceform.h"

#include <QBuffer>
#include <QEvent>
#include <QMessageBox>
#include <QTabWidget>

#include <cstdio>
#include <memory>

namespace {

// The speed list, in the order of the main window's speed box; the item
// data is the rate in baud.
const struct
{
    const char *text;
    int baud;
} speeds[] = {{"115200", 115200}, {"56000", 56000}, {"38400", 38400}, {"19200", 19200},
              {"9600", 9600},     {"2400", 2400},   {"1200", 1200}};

const int defaultSpeedIndex = 3;
const int fallbackBaud = 19200;
// A Modbus answer at the slowest speed of the list arrives well within it.
const int lineTimeoutMs = 250;

} // namespace

IODeviceForm::IODeviceForm(QWidget *parent) : QWidget(parent), ui(new Ui::ioDeviceForm)
{
    ui->setupUi(this);
    ports = availablePortNames();
    for (const QString &name : ports)
        ui->DeviceComboBox->addItem(name, name);
    std::puts("List of ports:");
    std::fflush(stdout);
    for (const auto &s : speeds)
        ui->BaudrateComboBox->addItem(QString::fromLatin1(s.text), s.baud);
    ui->BaudrateComboBox->setCurrentIndex(defaultSpeedIndex);
    addUnit(new HWUnitWidget(this, HWUnit::makeUnknownDevice(parentWidget())), nullptr, 0,
            QString());
}

IODeviceForm::~IODeviceForm()
{
    CloseIODevice();
    delete ui;
}

void IODeviceForm::attachTabs(QTabWidget *tabWidget)
{
    tabs = tabWidget;
    tabs->removeTab(0);
}

QStringList IODeviceForm::portNames() const
{
    return ports;
}

QComboBox *IODeviceForm::portList() const
{
    return ui->DeviceComboBox;
}

QComboBox *IODeviceForm::speedList() const
{
    return ui->BaudrateComboBox;
}

QIODevice *IODeviceForm::device() const
{
    return port;
}

void IODeviceForm::create_device_asked()
{
    createDevice(1);
}

void IODeviceForm::create_device_not_asked()
{
    createDevice(0);
}

void IODeviceForm::create_device_editing()
{
    createDevice(2);
}

void IODeviceForm::setHardwareAddress(int address)
{
    // 0 is the broadcast address: every slave on the line would act on a
    // write and none would answer a poll.
    const bool single = address >= GenericModbusDevice::FirstSlaveAddress &&
                        address <= GenericModbusDevice::LastSlaveAddress;
    hardwareAddress = single ? address : -1;
}

void IODeviceForm::createDevice(int mode)
{
    if (port)
        CloseIODevice();
    openPort();
    if (!port)
        return;
    emit IODeviceCreated(port);
    // A model is read whole before it is parsed, and only from a plain file
    // of a sane size: a FIFO or a device would hold the window for good.
    QByteArray contents;
    QString error;
    QBuffer file(&contents);
    if (!readBoundedFile(currentModelPath, maxTextInputBytes, &contents, &error) ||
        !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::warning(this, tr("Device File"),
                             tr("Cannot read file %1:\n%2.").arg(currentModelPath, error));
        return;
    }
    buildDevice(file, port, mode);
}

void IODeviceForm::openPort()
{
    port = nullptr;
    const QVariant name = ui->DeviceComboBox->currentData();
    if (!name.isValid())
        return;
    auto line = std::make_unique<SerialLine>(name.toString());
    const QVariant baud = ui->BaudrateComboBox->currentData();
    line->setBaudRate(baud.isValid() ? baud.toInt() : fallbackBaud);
    line->setReadTimeout(lineTimeoutMs);
    // Opened once here, so that a port that is missing, busy or not ours is
    // reported now rather than leaving a device that never answers.
    if (!line->open(QIODevice::ReadWrite | QIODevice::Unbuffered)
        || !line->setFraming(8, TermiosPort::NoParity, 1)) {
        QMessageBox::warning(this, tr("Port"),
                             tr("Cannot open port %1:\n%2").arg(name.toString(), line->errorString()));
        return;
    }
    // The device widget opens it again when it starts the protocol; the
    // speed and the time-out stay with the line.
    line->close();
    port = line.release();
}

void IODeviceForm::buildDevice(QIODevice &file, SerialLine *line, int mode)
{
    auto *unit = new HWUnitWidget(this, &file);
    unit->hardwareAddress = hardwareAddress;
    unit->connectProtocol(line, mode);
    QWidget *view = unit->makeTestWidget(line, mode);
    if (!view) {
        // The model did not load (the widget said why): nothing to show.
        delete unit;
        return;
    }
    const QString title = unit->unitName() + QString::fromUtf8(mode == 2 ? " редактир." : " тест");
    addUnit(unit, view, mode == 2 ? 2 : 1, title);
}

void IODeviceForm::addUnit(HWUnitWidget *unit, QWidget *view, int position, const QString &title)
{
    units.append(unit);
    ui->verticalLayout->addWidget(unit);
    if (!tabs || !view)
        return;
    tabs->insertTab(position, view, title);
    views.append(view);
    tabs->setCurrentIndex(0);
}

void IODeviceForm::CloseIODevice()
{
    if (!port)
        return;
    if (tabs)
        tabs->clear();
    // The views show the device's models: they go before the device.
    for (const QPointer<QWidget> &view : qAsConst(views))
        delete view.data();
    views.clear();
    qDeleteAll(units);
    units.clear();
    port->close();
    delete port;
    port = nullptr;
}

void IODeviceForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
