// The edit view of TestWidget: the descriptor table's rows, the pairs
// dialog, the name and address fields and the save of the device model.

#include "gui/testwidget.h"

#include "engine/genericmodbusdevice.h"
#include "engine/hwunit.h"
#include "engine/protocol.h"
#include "gui/customdelegate.h"
#include "gui/editableparammodel.h"
#include "gui/hexspinbox.h"
#include "gui/paireditwidget.h"
#include "platform/checkedsave.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QXmlStreamWriter>

namespace {

// SLOT turns a signature into text that connect looks up at run time. A slot renamed in the class
// but not here still compiles, and its button then does nothing.
const struct
{
    const char *text;
    const char *slot;
} editButtons[] = {
    {"Добавить параметр", SLOT(addParameterSlot())},
    {"Удалить параметр", SLOT(delParameterSlot())},
    {"Сохранить в XML", SLOT(saveXmlDeviceSlot())},
    {"Новое устройство", SLOT(newDevSlot())},
};

} // namespace

void TestWidget::buildEditView(QHBoxLayout *buttons, QGridLayout *grid)
{
    // Set first, since protocol() below asks whichever model tableModel points to.
    tableModel = hwUnit->editableParamModel;
    tableView->setModel(tableModel);
    for (const auto &b : editButtons) {
        auto *button = new QPushButton(QString::fromUtf8(b.text), this);
        connect(button, SIGNAL(clicked()), this, b.slot);
        buttons->addWidget(button);
    }
    auto *fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("Название устройства"), this));
    nameEdit = new QLineEdit(hwUnit->name(), this);
    fields->addWidget(nameEdit);
    fields->addWidget(new QLabel(QStringLiteral("Адрес устройства"), this));
    addressBox = new HexSpinBox(this);
    // The range goes in before the value, because a spin box cuts a value to the range it has at
    // that moment.
    addressBox->setRange(GenericModbusDevice::FirstSlaveAddress,
                         GenericModbusDevice::LastSlaveAddress);
    // The address is the bound protocol's; a model without one has none.
    Protocol *p = protocol();
    addressBox->setEnabled(p);
    if (p)
        addressBox->setValue(p->hardwareAddress());
    fields->addWidget(addressBox);
    grid->addLayout(fields, 2, 0);
    // Typing on a cell does not start an edit; it takes a double click or a click on a cell
    // already selected.
    tableView->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::SelectedClicked);
    tableView->setItemDelegate(new CustomDelegate(this));
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    contextMenu->addAction(QStringLiteral("Вставить параметр"), this, SLOT(insertParameterSlot()));
    contextMenu->addAction(QStringLiteral("Редактировать соответствия"), this,
                           SLOT(editPairsSlot()));
    contextMenu->addSeparator();
    contextMenu->addAction(QStringLiteral("Удалить"), this, SLOT(delParameterSlot()));
}

void TestWidget::addParameterSlot()
{
    if (!tableModel)
        return;
    // Inserting at rowCount() puts the new row after the last one; in an empty table that is row
    // 0.
    tableModel->insertRows(tableModel->rowCount(), 1);
    tableView->resizeRowsToContents();
}

void TestWidget::insertParameterSlot()
{
    const QModelIndex current = tableView->currentIndex();
    if (!tableModel || !current.isValid())
        return;
    // The new row takes the current row's place: with row 2 current, the new one becomes 2 and the
    // old one moves to 3.
    tableModel->insertRows(current.row(), 1);
    tableView->resizeRowsToContents();
}

void TestWidget::delParameterSlot()
{
    if (!tableModel)
        return;
    const QModelIndex current = tableView->currentIndex();
    if (current.isValid())
        tableModel->removeRows(current.row(), 1);
    // The current index is read again, because the removal has made the one held in current out of
    // date. If no row is left it is -1 and nothing gets selected.
    tableView->selectRow(tableView->currentIndex().row());
}

void TestWidget::newDevSlot()
{
    if (!tableModel || !nameEdit)
        return;
    // The two fields change only on screen, and the device keeps its name and address until
    // saveDevice writes them. The rows below, in contrast, leave the model at once.
    addressBox->setValue(0);
    nameEdit->clear();
    if (tableModel->rowCount() > 0)
        tableModel->removeRows(0, tableModel->rowCount());
}

void TestWidget::editPairsSlot()
{
    const ParamDescriptor *d = descriptorOfRow(tableView->currentIndex().row());
    if (!tableView->currentIndex().isValid() || !d)
        return;
    // Each use makes a new dialog; a closed one goes.
    pairDialog = new PairEditWidget(this);
    pairDialog->setAttribute(Qt::WA_DeleteOnClose);
    pairDialog->setModal(true);
    // The dialog does not write to the descriptor itself: it asks for a save, and getPairsSlot
    // fetches the pairs from it.
    connect(pairDialog, SIGNAL(saveRequested()), this, SLOT(getPairsSlot()));
    pairDialog->setPairs(*d);
    pairDialog->show();
}

void TestWidget::getPairsSlot()
{
    // The descriptor is looked up anew instead of being kept from editPairsSlot, so no pointer
    // into the model is held while the dialog is open. Only its pairList is replaced; the other
    // fields stay.
    ParamDescriptor *d = descriptorOfRow(tableView->currentIndex().row());
    if (!tableView->currentIndex().isValid() || !d || !pairDialog)
        return;
    // The dialog is modal, so the current row is still the one it was opened for.
    d->pairList = pairDialog->pairs().pairList;
}

void TestWidget::saveXmlDeviceSlot()
{
    // hwUnit is null once the device is gone, and nameEdit exists only in the edit view.
    if (!hwUnit || !nameEdit)
        return;
    // A name of blanks alone counts as empty, and the field is then cleared so that the blanks do
    // not stay behind unseen.
    if (nameEdit->text().trimmed().isEmpty()) {
        auto *box = new QMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setText(QStringLiteral("Введите название устройства"));
        box->show();
        nameEdit->clear();
        nameEdit->setFocus();
        return;
    }
    // A name typed without an extension gets ".xml", so that the open
    // dialog's filter shows the model; the dialog asks before it replaces a
    // file of the name with the extension.
    QFileDialog dialog(this, tr("Save Device File"),
                       QDir::currentPath() + QStringLiteral("/название_устройства"),
                       QStringLiteral("XML files (*.xml);;Other files (*.*);;"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    // A cancelled dialog gives an empty path, which ends the save below without a message.
    const QString path = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0)
                                                            : QString();
    QString error;
    // Returns for a cancel and for a finished save alike, so the warning is reached only after a
    // failure, with error filled in by saveDevice.
    if (path.isEmpty() || saveDevice(path, &error))
        return;
    QMessageBox::warning(this, tr("Save Device File"),
                         QStringLiteral("Файл %1 не сохранён:\n%2").arg(path, error));
}

// Written beside the target and renamed over it once complete; the typed
// name and address stay with the device only when the file was written.
bool TestWidget::saveDevice(const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    Protocol *p = protocol();
    const QString oldName = hwUnit->unitName;
    // The -1 only fills the variable when there is no protocol. It is never written back, as the
    // restore below is also done only with a protocol.
    const int oldAddress = p ? p->hardwareAddress() : -1;
    // The new name and address must be in place before writing, because writeDeviceXml takes the
    // device as it stands and knows nothing of the fields.
    hwUnit->setName(nameEdit->text());
    if (p)
        p->setHardwareAddress(addressBox->value());
    QXmlStreamWriter writer(&file);
    writeDeviceXml(writer, hwUnit);
    // The writer is asked first, so a document that was cut short is never committed over the
    // existing file.
    if (!writer.hasError() && commitCheckedSave(file, error))
        return true;
    // commitCheckedSave was handed error to report through, so a text is needed here only when the
    // writing itself failed.
    if (writer.hasError())
        *error = file.errorString();
    // After a writing error the file was not committed, and QSaveFile drops its temporary copy
    // when it is destroyed. The target keeps its earlier content, and the device gets back the
    // values it had before.
    hwUnit->unitName = oldName;
    if (p)
        p->setHardwareAddress(oldAddress);
    return false;
}

void TestWidget::writeDeviceXml(QXmlStreamWriter &writer, HWUnit *unit)
{
    // Set before the first element, so that the whole document is indented.
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    unit->writeXml(writer);
    writer.writeEndDocument();
}
