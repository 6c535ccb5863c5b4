#ifndef IODEVICEFORM_H
#define IODEVICEFORM_H

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace Ui {
class ioDeviceForm;
}
class HWUnitWidget;
class QComboBox;
class QIODevice;
class QTabWidget;
class SerialLine;

// Chooses a serial port and a speed, opens the port and builds the device's
// widgets and view from the current device model file. One device is open
// at a time: opening one closes the one before.
//
// GUI thread only. The protocol threads of an open device use the port, so
// closing deletes the views, then the device widgets (which stop and wait
// for those threads and free the device), and only then closes and deletes
// the port. Speeds are in baud.
class IODeviceForm : public QWidget
{
    Q_OBJECT
public:
    explicit IODeviceForm(QWidget *parent = nullptr);
    ~IODeviceForm() override;

    // The main window's tab widget, where device views go; its placeholder
    // page 0 is removed.
    void attachTabs(QTabWidget *tabWidget);
    // The ports offered, in the order of the port list.
    QStringList portNames() const;
    // The lists the main window mirrors its tool bar into and keeps in its
    // settings.
    QComboBox *portList() const;
    QComboBox *speedList() const;
    // The port of the open device; null when none is open.
    QIODevice *device() const;
    // The device widgets, the placeholder first until the first close.
    QList<HWUnitWidget *> deviceWidgets() const { return units; }

signals:
    void IODeviceCreated(QIODevice *device);

public slots:
    void create_device_asked();
    void create_device_not_asked();
    void create_device_editing();
    void CloseIODevice();
    // 1 to 247 addresses the device; -1 keeps the address of the device model.
    void setHardwareAddress(int address);

protected:
    void changeEvent(QEvent *event) override;

private:
    void createDevice(int mode);
    void openPort();
    void buildDevice(QIODevice &file, SerialLine *line, int mode);
    void addUnit(HWUnitWidget *unit, QWidget *view, int position, const QString &title);

    Ui::ioDeviceForm *ui;
    QPointer<QTabWidget> tabs;
    QStringList ports;
    QList<HWUnitWidget *> units;
    // The views the form put into tabs; the tab widget deletes them when it
    // goes first.
    QList<QPointer<QWidget>> views;
    SerialLine *port = nullptr;
    int hardwareAddress = -1;
};

#endif
