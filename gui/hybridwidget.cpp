/*
 * Edits a set of cell keys in a window: four number fields above a table, with buttons to add and
 * delete. The table's model holds the data, which setValue loads from a map and value reads back.
 * Adding packs the fields into one key text for the model, and clicking a row unpacks its key into
 * the fields again, so addRegister and copyToEdit must agree on the layout of the address.
 */
#include "gui/hybridwidget.h"

#include "engine/transferunit.h"
#include "gui/hexspinbox.h"
#include "gui/regeditmodel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QSpinBox *offsetBox(int maximum, const QString &suffix, QWidget *parent)
{
    auto box = new QSpinBox(parent);
    box->setRange(0, maximum);
    box->setSuffix(suffix);
    // Qt shows this text in place of the number at the minimum, here 0.
    box->setSpecialValueText(QStringLiteral("По умолч."));
    return box;
}

} // namespace

HybridWidget::HybridWidget(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      fieldsRow(new QHBoxLayout), buttonsRow(new QHBoxLayout), mainColumn(new QVBoxLayout(this)),
      functionBox(new HexSpinBox(this)), registerBox(new HexSpinBox(this)),
      bitOffsetBox(offsetBox(15, QStringLiteral(" бит"), this)),
      paramOffsetBox(offsetBox(65535, QStringLiteral(" байт"), this)),
      addButton(new QPushButton(QStringLiteral("Добавить"), this)),
      delButton(new QPushButton(QStringLiteral("Удалить"), this)),
      registerView(new QTableView(this)), registerModel(new RegEditModel(this))
{
    // The functions a cell can have: the four read functions, which polling
    // sends, and 5, a coil that is never polled.
    functionBox->setRange(1, 5);
    // Sixteen bits at most, so that the register cannot run into the function bits above it in
    // addRegister.
    registerBox->setRange(0, 65535);
    static const char *const labels[4] = {"Функция", "Регистр", "Бит. смещ.",
                                          "Смещ. в параметре"};
    QWidget *const fields[4] = {functionBox, registerBox, bitOffsetBox, paramOffsetBox};
    for (int i = 0; i < 4; ++i) {
        fieldColumns[i] = new QVBoxLayout;
        fieldLabels[i] = new QLabel(QString::fromUtf8(labels[i]), this);
        fieldColumns[i]->addWidget(fieldLabels[i]);
        fieldColumns[i]->addWidget(fields[i]);
        fieldsRow->addLayout(fieldColumns[i]);
    }
    buttonsRow->addWidget(addButton);
    buttonsRow->addWidget(delButton);
    registerView->setModel(registerModel);
    // The two rows were created without a parent; adding them hands them to the column, which
    // belongs to the window.
    mainColumn->addLayout(fieldsRow);
    mainColumn->addLayout(buttonsRow);
    mainColumn->addWidget(registerView);
    // At least 300 by 250, and never so small that the fields' texts are cut.
    setMinimumSize(QSize(300, 250).expandedTo(mainColumn->minimumSize()));

    connect(addButton, SIGNAL(pressed()), this, SLOT(addRegister()));
    connect(delButton, SIGNAL(pressed()), this, SLOT(delRegister()));
    connect(registerView, SIGNAL(clicked(QModelIndex)), this, SLOT(copyToEdit(QModelIndex)));
}

void HybridWidget::setValue(const QMap<QString, QVariant> &map)
{
    registerModel->setRegisterMap(map);
    registerView->resizeRowsToContents();
}

QMap<QString, QVariant> HybridWidget::value() const
{
    return registerModel->registerMap();
}

void HybridWidget::addRegister()
{
    // The function goes in the upper half, the register in the lower: function 3 and register 0x10
    // give 0x00030010.
    const quint32 address = quint32(functionBox->value()) << 16 | quint32(registerBox->value());
    registerModel->addKey(
        TransferUnit::keyText(address, bitOffsetBox->value(), paramOffsetBox->value()));
    registerView->resizeRowsToContents();
}

void HybridWidget::delRegister()
{
    // Without a current row the index is invalid and nothing is removed.
    const QModelIndex current = registerView->currentIndex();
    if (current.isValid())
        registerModel->removeKeyAt(current.row());
}

void HybridWidget::copyToEdit(QModelIndex index)
{
    // The key text is read from column 0, whichever column was clicked.
    const TransferUnit::KeyParts key = TransferUnit::keyParts(
        registerModel->data(registerModel->index(index.row(), 0)).toString());
    paramOffsetBox->setValue(key.paramOffset);
    bitOffsetBox->setValue(key.bitOffset);
    // Undoes the packing of addRegister: 0x00030010 gives register 0x10 and function 3.
    registerBox->setValue(int(key.cellAddress & 0xffff));
    functionBox->setValue(int(key.cellAddress >> 16));
}
