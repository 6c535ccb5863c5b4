#ifndef DEVICEFIXTURE_H
#define DEVICEFIXTURE_H

#include "engine/hwunit.h"
#include "engine/protocol.h"
#include "gui/hwunitwidget.h"
#include "gui/testwidget.h"
#include "platform/serialline.h"
#include "tests/support/dlv2slave.h"
#include "tests/support/guitestmain.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QTableView>

// A device model file among the GUI tests' data.
inline QString dataPath(const QString &name)
{
    return qEnvironmentVariable("TERVANE_SOURCE_DIR") + QStringLiteral("/tests/gui/data/") + name;
}

// The telemetry system of the resource model valtor_dlv2.xml, simulated on a
// pseudo-terminal, and the program's line to it (not opened).
struct Dlv2Device
{
    SimulatedModbusSlave slave{1};
    SerialLine line;
    bool start()
    {
        loadDlv2Registers(slave);
        line.setPortName(slave.portPath());
        return slave.start();
    }
};

// A device opened the way the device form opens one: the widget built from
// the model file, the address, the protocol connected, the view made; the
// form a plain widget. Closing deletes the view, then the widget.
struct OpenedDevice
{
    QWidget form;
    HWUnitWidget *widget = nullptr;
    QTableView *itemView = nullptr;
    TestWidget *view = nullptr;

    ~OpenedDevice() { close(); }

    bool open(const QString &modelPath, QIODevice *line, int mode, int address = -1)
    {
        QFile file(modelPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        widget = new HWUnitWidget(&form, &file);
        widget->hardwareAddress = address;
        itemView = widget->connectProtocol(line, mode);
        view = widget->makeTestWidget(line, mode);
        return view;
    }
    void close()
    {
        delete view;
        view = nullptr;
        delete widget;
        widget = nullptr;
    }
    HWUnit *unit() const { return widget->record(); }
    Protocol *protocol(int i = 0) const { return unit()->protocols[i]; }
    // The device widget's menu entries, separators as "-".
    QStringList menuTexts() const
    {
        QStringList out;
        if (QMenu *menu = widget->findChild<QPushButton *>()->menu())
            for (QAction *a : menu->actions())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    QAction *menuAction(const QString &text) const
    {
        QMenu *menu = widget->findChild<QPushButton *>()->menu();
        for (QAction *a : menu ? menu->actions() : QList<QAction *>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

// What the test view shows of its polling: the toggle and the two one-time
// test actions of its context menu.
struct PollingState
{
    bool checked;
    bool enabled;
    QString text;
    bool testsEnabled;
};

inline PollingState pollingState(TestWidget *view)
{
    auto *button = view->findChild<QPushButton *>();
    QList<QAction *> tests;
    for (QAction *a : view->findChildren<QAction *>())
        if (a->text().startsWith(QStringLiteral("Тест")))
            tests << a;
    return {button->isChecked(), button->isEnabled(), button->text(),
            tests.size() == 2 && tests[0]->isEnabled() && tests[1]->isEnabled()};
}

#endif
