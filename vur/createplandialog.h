#ifndef CREATEPLANDIALOG_H
#define CREATEPLANDIALOG_H

#include "vur/testplan.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class SaveFileDialog;

// The modeless dialog in which a test plan is put together entry by entry
// and saved as a plan file, any number of times. Entries cannot be removed;
// a new dialog starts with an empty plan. An entry that is no single request
// (a range longer than 125 registers for 03/04 or 123 for 16) is refused
// with a message. GUI thread only.
class CreatePlanDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CreatePlanDialog(QWidget *parent);

    const TestPlan &plan() const { return m_plan; }

public slots:
    // Asks for a file name in a new modeless SaveFileDialog.
    void savePlan_clicked();
    void addReg_clicked();
    void setReg_2_valueChanged(int value);
    void setReg_valueChanged(int value);
    void setFunc_activated(const QString &text);
    // Writes the plan to fileName followed by ".tpl"; a failure is shown.
    void saveFile(const QString &fileName);

private:
    void buildForm();

    QComboBox *setFunc;
    QSpinBox *setReg;
    QSpinBox *setReg_2;
    QLabel *regHex;
    QLabel *reg2Hex;
    QPushButton *addReg;
    QSpinBox *planReqNum;
    QPushButton *savePlan;
    QPlainTextEdit *planView;
    SaveFileDialog *m_saveDialog = nullptr;
    TestPlan m_plan;
};

#endif
