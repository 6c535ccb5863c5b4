/*
 * Builds a test plan from form entries and writes it to a file. Each accepted entry goes into
 * m_plan, and the text view is then redrawn from the plan, so the view is never a source of data.
 * The spin box and function slots keep the second register at or above the first whenever a range
 * is being entered. Saving takes two steps: savePlan_clicked shows a name dialog, and its saveFile
 * signal later triggers the write.
 */
#include "vur/createplandialog.h"

#include "vur/savefiledialog.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const int maxRegisterField = 4000;

QString hexText(int value)
{
    // Digits are not padded: 10 gives 0xa and 4000 gives 0xfa0.
    return QStringLiteral("0x") + QString::number(value, 16);
}

// Returns the widget in its own type, so that it can be created, named and assigned in one
// expression.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

CreatePlanDialog::CreatePlanDialog(QWidget *parent) : QDialog(parent)
{
    // Must come first: it creates the widgets that the connections below use.
    buildForm();
    connect(addReg, &QPushButton::clicked, this, &CreatePlanDialog::addReg_clicked);
    connect(setReg, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CreatePlanDialog::setReg_valueChanged);
    connect(setReg_2, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CreatePlanDialog::setReg_2_valueChanged);
    // textActivated fires only when the user picks an entry, not when code changes the selection.
    connect(setFunc, &QComboBox::textActivated, this, &CreatePlanDialog::setFunc_activated);
    connect(savePlan, &QPushButton::clicked, this, &CreatePlanDialog::savePlan_clicked);
}

void CreatePlanDialog::buildForm()
{
    setWindowTitle(QStringLiteral("Создание плана"));
    setFixedSize(300, 300);

    setFunc = named(new QComboBox(this), "setFunc");
    setFunc->addItems({"03", "04", "06", "16"});
    setReg = named(new QSpinBox(this), "setReg");
    setReg_2 = named(new QSpinBox(this), "setReg_2");
    for (QSpinBox *box : {setReg, setReg_2})
        box->setRange(0, maxRegisterField);
    regHex = named(new QLabel(QStringLiteral("0x0000"), this), "regHex");
    reg2Hex = named(new QLabel(QStringLiteral("0x0000"), this), "reg2Hex");
    addReg = named(new QPushButton(QStringLiteral("Добавить"), this), "addReg");
    planReqNum = named(new QSpinBox(this), "planReqNum");
    // The lower bound of 1 keeps a plan from being saved with no requests to make.
    planReqNum->setRange(1, 400);
    savePlan = named(new QPushButton(QStringLiteral("Сохранить план"), this), "savePlan");
    planView = named(new QPlainTextEdit(this), "planView");
    planView->setReadOnly(true);

    // The three columns share a grid, so that their fields stand in one row
    // even where the narrow dialog wraps a caption.
    auto entryRow = new QGridLayout;
    const QString captions[] = {QStringLiteral("Выбор функции"), QStringLiteral("Регистр 1"),
                                QStringLiteral("Регистр 2")};
    // Runs parallel to captions: the same index gives a column's caption and its field.
    QWidget *fields[] = {setFunc, setReg, setReg_2};
    for (int c = 0; c < 3; ++c) {
        auto caption = new QLabel(captions[c], this);
        caption->setWordWrap(c == 0);
        entryRow->addWidget(caption, 0, c, Qt::AlignLeft | Qt::AlignBottom);
        entryRow->addWidget(fields[c], 1, c);
    }
    // The empty item keeps the row of hex labels at least 20 pixels high.
    entryRow->addItem(new QSpacerItem(0, 20), 2, 0);
    entryRow->addWidget(regHex, 2, 1);
    entryRow->addWidget(reg2Hex, 2, 2);
    entryRow->addWidget(addReg, 1, 3);

    auto countRow = new QHBoxLayout;
    auto countColumn = new QVBoxLayout;
    countColumn->addWidget(new QLabel(QStringLiteral("Число запросов"), this));
    countColumn->addWidget(planReqNum);
    countRow->addLayout(countColumn);
    countRow->addWidget(savePlan);

    auto layout = new QVBoxLayout(this);
    layout->addLayout(entryRow);
    layout->addLayout(countRow);
    layout->addWidget(planView);
}

// Raising the minimum can push the second register up, which fires its own slot and refreshes its
// label: with 10 in setReg_2, setting setReg to 25 makes it 25 and shows 0x19. Lowering setReg
// leaves the second value alone.
void CreatePlanDialog::setReg_valueChanged(int value)
{
    regHex->setText(hexText(value));
    // The second register never falls below the first.
    if (setReg_2->isEnabled())
        setReg_2->setMinimum(value);
}

void CreatePlanDialog::setReg_2_valueChanged(int value)
{
    reg2Hex->setText(hexText(value));
}

// Function 06 writes a single register, so the second field is disabled and its minimum is no
// longer updated. Returning to a range function catches up with whatever setReg has become
// meanwhile.
void CreatePlanDialog::setFunc_activated(const QString &text)
{
    const bool range = text != QLatin1String("06");
    setReg_2->setEnabled(range);
    if (range)
        setReg_2->setMinimum(setReg->value());
}

void CreatePlanDialog::addReg_clicked()
{
    const int code = setFunc->currentText().toInt();
    if (code == 6) {
        m_plan.regs06 << setReg->value();
    } else {
        QList<RegRange> *ranges = m_plan.ranges(code);
        if (!ranges)
            return;
        const RegRange range{setReg->value(), setReg_2->value()};
        // Checked before the append, so a refused entry leaves both the plan and the view as they
        // were.
        const QString error = rangeError(code, range);
        if (!error.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Запись не добавлена: ") + error);
            return;
        }
        *ranges << range;
    }
    // Redrawn whole, since lines() renders the complete plan and not just the new entry.
    planView->clear();
    for (const QString &line : m_plan.lines())
        planView->appendPlainText(line);
}

void CreatePlanDialog::savePlan_clicked()
{
    // show() returns at once and the plan is written only when saveFile is emitted, so entries
    // added while the name is being typed are saved too.
    m_saveDialog = new SaveFileDialog(this);
    connect(m_saveDialog, &SaveFileDialog::saveFile, this, &CreatePlanDialog::saveFile);
    m_saveDialog->show();
}

void CreatePlanDialog::saveFile(const QString &fileName)
{
    // The function list and request count are filled in only here, so they have to be set before
    // write and may be out of date in plan() between saves.
    m_plan.funcList = m_plan.usedFunctions();
    m_plan.requestCount = planReqNum->value();
    const QString path = fileName + TestPlan::extension;
    QString error;
    if (!m_plan.write(path, &error)) {
        // Passing both strings to one arg call keeps a "%2" inside the path from being replaced by
        // the error text.
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("План %1 не сохранён: %2").arg(path, error));
        return;
    }
    qDebug() << "savedcpd";
}
