// The menu actions of MainWindow that start child processes: other utilities
// of the program and the scripts from the resources.

#include "gui/mainwindow.h"

#include "gui/childlauncher.h"

#include <QDebug>
#include <QDir>
#include <QStatusBar>
#include <QTemporaryFile>

namespace {

const char flashScript[] = ":/scripts/scripts/zpt.qlx";
const char scriptFolder[] = ":/scripts/scripts/";

// A private copy of a script in the temporary folder, which a child process
// can read; empty when it could not be written. The file is created new and
// readable by its owner only, and stays after the child has run.
QString copyToTemporaryFile(const QString &resource)
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = source.readAll();
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/zpt_XXXXXX.qlx"));
    copy.setAutoRemove(false);
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        copy.remove();
        return QString();
    }
    return copy.fileName();
}

} // namespace

void MainWindow::launch(const QStringList &arguments, bool console)
{
    if (!launcher->launch(arguments, console))
        statusBar()->showMessage(
            QString::fromUtf8("Не удалось запустить: %1").arg(arguments.join(QLatin1Char(' '))));
}

void MainWindow::runScript(const QString &path)
{
    launch({QStringLiteral("Quillex"), QStringLiteral("-w"), path}, true);
}

void MainWindow::run_himself_Tervane()
{
    launch({}, false);
}

void MainWindow::run_himself_Merkon_Data_Converter()
{
    launch({QStringLiteral("Merkoncnv")}, false);
}

void MainWindow::run_himself_VQ_Serial_Number()
{
    launch({QStringLiteral("VQSN"), QStringLiteral(":/lib/vq580.apvb")}, false);
}

void MainWindow::run_himself_DAVIDUV()
{
    launch({QStringLiteral("DAviduv")}, true);
}

void MainWindow::run_himself_Configure_TC65T()
{
    runScript(QLatin1String(scriptFolder) + QLatin1String("TC65T_OTAP.qlx"));
}

void MainWindow::run_himself_Configure_KM16DI()
{
    runScript(QLatin1String(scriptFolder) + QLatin1String("KM-16DI.qlx"));
}

void MainWindow::run_himself_Configure_KM8AI()
{
    runScript(QLatin1String(scriptFolder) + QLatin1String("KM-8AI.qlx"));
}

void MainWindow::run_himself_Configure_ORX5100()
{
    runScript(QLatin1String(scriptFolder) + QLatin1String("orx.qlx"));
}

void MainWindow::run_himself_Configure_ORX5100_fan_on()
{
    runScript(QLatin1String(scriptFolder) + QLatin1String("orx_fan_on.qlx"));
}

void MainWindow::run_himself_Configure_ORX5100_fan_off()
{
    runScript(QLatin1String(scriptFolder) + QLatin1String("orx_fan_off.qlx"));
}

void MainWindow::run_himself_Configure_ORX5100_warmer_on()
{
    runScript(QLatin1String(scriptFolder) + QLatin1String("orx_warmer_on.qlx"));
}

void MainWindow::run_himself_Configure_ORX5100_warmer_off()
{
    runScript(QLatin1String(scriptFolder) + QLatin1String("orx_warmer_off.qlx"));
}

void MainWindow::run_himself_FLASH_PIVLO()
{
    if (!QFile::exists(QLatin1String(flashScript)))
        return;
    const QString copy = copyToTemporaryFile(QLatin1String(flashScript));
    qDebug() << copy;
    if (copy.isEmpty())
        return;
    runScript(copy);
}
