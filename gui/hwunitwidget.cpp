#include "gui/hwunitwidget.h"

#include "engine/hwunit.h"
#include "engine/protocol.h"
#include "gui/paramitemmodel.h"
#include "gui/testwidget.h"
#include "platform/serialline.h"
#include "ui_hwunitwidget.h"

#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

namespace {

const int rowHeight = 18;

} // namespace

HWUnitWidget::HWUnitWidget(QWidget *parent, QIODevice *modelFile)
    : QWidget(parent), ui(std::make_unique<Ui::HWUnitWidget>())
{
    ui->setupUi(this);
    // The device's objects are children of this widget, not of the form, so
    // that they go with the device and never pile up in the form.
    unit = std::make_unique<HWUnit>(this);
    const QString failure = unit->load(modelFile);
    if (!failure.isNull()) {
        QMessageBox::warning(this, tr("Device File"), failure, QMessageBox::Ok);
        releaseUnit();
        return;
    }
    unit->buildItemModels();
    unit->buildParamModels();
    buildMenu();
    ui->pushButton->setText(unit->name());
}

HWUnitWidget::HWUnitWidget(QWidget *parent, std::unique_ptr<HWUnit> record)
    : QWidget(parent), ui(std::make_unique<Ui::HWUnitWidget>()), unit(std::move(record))
{
    ui->setupUi(this);
    adopt();
    buildMenu();
    if (unit)
        ui->pushButton->setText(unit->name());
}

HWUnitWidget::~HWUnitWidget()
{
    releaseUnit();
}

// A record made elsewhere may name another parent for its objects; this
// widget owns them from now on.
void HWUnitWidget::adopt()
{
    if (!unit)
        return;
    for (Protocol *p : unit->protocols)
        p->setParent(this);
    for (QObject *model : unit->models())
        if (model)
            model->setParent(this);
}

void HWUnitWidget::releaseUnit()
{
    if (!unit)
        return;
    delete ui->pushButton->menu();
    // All threads are asked first, so that they end side by side.
    for (Protocol *p : unit->protocols)
        p->requestStop();
    for (Protocol *p : unit->protocols)
        p->wait();
    qDeleteAll(itemViews);
    itemViews.clear();
    // A model takes the values still queued for it along.
    qDeleteAll(unit->models());
    qDeleteAll(unit->protocols);
    unit.reset();
}

QString HWUnitWidget::unitName() const
{
    return unit ? unit->name() : QStringLiteral("NO HW DEVICE TO GUI!!!");
}

QList<QWidget *> HWUnitWidget::addedViews() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &view : views)
        if (view)
            out << view.data();
    return out;
}

void HWUnitWidget::buildMenu()
{
    if (!unit)
        return;
    delete ui->pushButton->menu();
    auto *menu = new QMenu(this);
    menu->addSeparator();
    menu->addSeparator();
    for (Protocol *p : unit->protocols) {
        QAction *action = menu->addAction(p->protocolName());
        action->setCheckable(true);
        // The tick follows the thread, whatever the action's own toggling
        // did; started and finished arrive queued from the worker.
        const auto follow = [action, p] { action->setChecked(p->isRunning()); };
        follow();
        connect(p, &QThread::started, action, follow);
        connect(p, &QThread::finished, action, follow);
        // The stop is asked for, not waited for: the tick goes once the
        // worker has left its loop. No action starts a protocol again.
        connect(action, &QAction::triggered, action, [p, follow] {
            p->requestStop();
            follow();
        });
    }
    ui->pushButton->setMenu(menu);
}

void HWUnitWidget::addView(QWidget *window, const QString &title)
{
    views << window;
    QMenu *menu = ui->pushButton->menu();
    if (!menu || !window)
        return;
    QAction *action = menu->addAction(tr("Window--") + title);
    connect(action, &QAction::triggered, window, &QWidget::raise);
}

TestWidget *HWUnitWidget::makeTestWidget(QIODevice *, int mode)
{
    if (!unit)
        return nullptr;
    auto *view = new TestWidget(unit.get(), mode, nullptr);
    addView(view, mode == 2 ? QStringLiteral("edit") : QStringLiteral("test"));
    return view;
}

int HWUnitWidget::chooseProtocol() const
{
    if (unit->protocols.size() == 1)
        return 0;
    QMessageBox box;
    box.setWindowTitle(unit->name());
    QList<QAbstractButton *> buttons;
    for (Protocol *p : unit->protocols)
        buttons << box.addButton(p->protocolName(), QMessageBox::ActionRole);
    // Without an escape button the box closes only through a choice.
    box.exec();
    return qMax(0, buttons.indexOf(box.clickedButton()));
}

bool HWUnitWidget::openLine(QIODevice *line)
{
    if (line->isOpen() || line->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return true;
    QMessageBox::warning(this, tr("Communication port"),
                         tr("The port does not open:\n%1").arg(line->errorString()),
                         QMessageBox::Ok);
    return false;
}

QTableView *HWUnitWidget::connectProtocol(QIODevice *line, int mode)
{
    if (!unit || unit->protocols.isEmpty())
        return nullptr;
    const int chosen = chooseProtocol();
    if (!line || !openLine(line))
        return nullptr;
    auto *view = new QTableView;
    view->setModel(unit->itemModel);
    setRowHeights(view);
    itemViews << view;
    addView(view, unit->protocols[chosen]->protocolName());
    auto *serial = qobject_cast<SerialLine *>(line);
    const QString port = serial ? serial->portName() : line->objectName();
    connect(unit->protocols[chosen], &Protocol::lineLost, this,
            [this, port](const QString &reason) { warnLineLost(port, reason); });
    unit->connectProtocol(chosen, line, mode, hardwareAddress);
    return view;
}

// Once: the worker reports the loss as its run ends, and no protocol of the
// device is started again.
void HWUnitWidget::warnLineLost(const QString &port, const QString &reason)
{
    if (lineLostBox)
        return;
    lineLostBox = new QMessageBox(
        QMessageBox::Warning, tr("Communication port"),
        tr("The connection through port %1 is lost:\n%2\nPolling of the device has stopped.")
            .arg(port, reason),
        QMessageBox::Ok, this);
    lineLostBox->setTextFormat(Qt::PlainText);
    lineLostBox->setAttribute(Qt::WA_DeleteOnClose);
    lineLostBox->setWindowModality(Qt::NonModal);
    lineLostBox->show();
}

void HWUnitWidget::setRowHeights(QTableView *view)
{
    // The header would hold rows at the height of its own font otherwise.
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
    const int rows = view->model() ? view->model()->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        view->setRowHeight(row, rowHeight);
}

void HWUnitWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    ui->retranslateUi(this);
    // The form's text is the placeholder's; a device keeps its own name.
    if (unit)
        ui->pushButton->setText(unit->name());
}
