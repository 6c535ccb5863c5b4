// The settings MainWindow keeps between runs, and the note of what start-up
// could not read or find.

#include "gui/mainwindow.h"

#include "gui/iodeviceform.h"
#include "gui/statusnote.h"
#include "platform/inisettings.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QMessageBox>

namespace {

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

// Each file not read, with its reason, and on a line of its own what the
// window took instead: the files whose keys it took, or the defaults when
// none gave any. Empty when every file was read.
QString unreadNote(const QStringList &unread, const QStringList &taken)
{
    if (unread.isEmpty())
        return QString();
    const QString instead =
        taken.isEmpty() ? QString::fromUtf8("взяты настройки по умолчанию")
                        : QString::fromUtf8("взяты настройки из %1").arg(taken.join(QStringLiteral(", ")));
    return QString::fromUtf8("Настройки не прочитаны (%1),\n%2")
        .arg(unread.join(QStringLiteral(";\n")), instead);
}

} // namespace

void MainWindow::readSettings()
{
    // QSettings' order: the user's own store first, then the fall-backs; a
    // key comes from the first file that has it.
    QVariantMap settings;
    QStringList unread;
    QStringList taken;
    const QStringList files = iniSettingsFiles(QLatin1String(organization), QLatin1String(application));
    for (const QString &file : files) {
        QVariantMap values;
        QString error;
        if (!readIniSettings(file, ownKeys(), &values, &error)) {
            unread << QStringLiteral("%1: %2").arg(file, error);
            continue;
        }
        bool gave = false;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (!settings.contains(it.key())) {
                settings.insert(it.key(), it.value());
                gave = true;
            }
        if (gave)
            taken << file;
    }
    settingsNote = unreadNote(unread, taken);

    IODeviceForm *form = ui->io_dev_form;
    form->speedList()->setCurrentIndex(settings.value(QStringLiteral("BaudRate")).toInt());
    speedBox->setCurrentIndex(settings.value(QStringLiteral("BaudRate")).toInt());
    const int port = storedPort(settings);
    form->portList()->setCurrentIndex(port);
    portBox->setCurrentIndex(port);
    if (port < 0 && settings.contains(QStringLiteral("PortName")))
        portMissing = QString::fromUtf8("Порт %1 не найден, выберите порт")
                          .arg(settings.value(QStringLiteral("PortName")).toString());
    showStartupNote();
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

// The settings files not read first, then the missing port: one line each.
void MainWindow::showStartupNote()
{
    QStringList lines;
    for (const QString &line : {settingsNote, portMissing})
        if (!line.isEmpty())
            lines << line;
    StatusNote::set(this, startupNote, lines.join(QLatin1Char('\n')));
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
