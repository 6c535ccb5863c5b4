#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QFileInfo>
#include <QList>
#include <QMainWindow>
#include <QVariant>

#include <memory>

namespace Ui {
class MainWindowClass;
}
class AddressSpinBox;
class ChildLauncher;
class IODeviceForm;
class QComboBox;
class QIODevice;
class QLabel;
class QMessageBox;

// The communication GUI's window: the device model list and the buttons
// that open, poll, edit and close a device on one tool bar, port, device
// address and speed on the other, the device views as tabs, and menus that
// start the executable's other utilities as detached child processes.
//
// GUI thread only. The device form it hosts does the device work; the tool
// bar drives the form's lists one way. The chosen speed, port, model and the
// window's geometry are kept in QSettings' store ("Valtor", "Tervane"), read
// by the constructor from plain files of bounded size (a store that is not
// one is named in the status bar with what was taken instead) and written
// through the checked save when the window closes (a failure is shown, the
// earlier store stays; what else the store holds is kept). The port is
// found again by its name ("PortName", beside the position "Port"); a saved
// port that is not there leaves none chosen and says so in the status bar.
// Those notes of start-up are lines of their own there, back when a
// temporary message (a menu's tip) has gone. A first start opens at a size
// that shows both tool bars and fits a 1024x768 screen.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // modelPath: the device model path the device form opens; the model list
    // changes it.
    MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {}, QString *modelPath = nullptr);
    ~MainWindow() override;

    // Replaces how child processes are started (tests record them).
    void setLauncher(std::unique_ptr<ChildLauncher> launcher);
    IODeviceForm *deviceForm() const;

public slots:
    void OpenDeviceFile();
    void CreateVQ580Window(QIODevice *device);
    void xml_file_changed(int index);
    void run_himself_Tervane();
    void run_himself_Merkon_Data_Converter();
    void run_himself_FLASH_PIVLO();
    void run_himself_DAVIDUV();
    void run_himself_Configure_ORX5100();
    void run_himself_Configure_ORX5100_fan_on();
    void run_himself_Configure_ORX5100_fan_off();
    void run_himself_Configure_ORX5100_warmer_on();
    void run_himself_Configure_ORX5100_warmer_off();
    void run_himself_Configure_KM8AI();
    void run_himself_Configure_KM16DI();
    void run_himself_Configure_TC65T();
    void run_himself_VQ_Serial_Number();
    bool close();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectActions();
    void fillModelList();
    void addDeviceButtons();
    void buildAboutBox();
    void buildLineToolBar();
    void readSettings();
    void showStartupNote();
    int storedPort(const QVariantMap &settings) const;
    void writeSettings();
    void launch(const QStringList &arguments, bool console);
    void runScript(const QString &path);

    Ui::MainWindowClass *ui;
    QString *modelPath;
    int modelFileCount = 0;
    QList<QFileInfo> modelFiles;
    std::unique_ptr<ChildLauncher> launcher;
    QMessageBox *aboutBox = nullptr;
    QComboBox *speedBox = nullptr;
    AddressSpinBox *addressBox = nullptr;
    QComboBox *portBox = nullptr;
    // What start-up could not do, in the status bar: the settings files not
    // read and what was taken instead, and the saved port that is not there
    // (empty when it is).
    QLabel *startupNote = nullptr;
    QString settingsNote;
    QString portMissing;
};

#endif
