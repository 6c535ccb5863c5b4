#ifndef VUR_MAINWINDOW_H
#define VUR_MAINWINDOW_H

#include "engine/paramdescriptorlist.h"
#include "vur/testplan.h"

#include <QMainWindow>

class EditableParamModel;
class QTableView;
namespace Ui {
class vur_MainWindow;
}
class CreatePlanDialog;
class OpenFileDialog;
class PlanRun;
struct LineSettings;

// The Modbus test bench window: line settings and slave address, a loaded
// test plan, its runs and what they read.
//
// Lives in the GUI thread. A run goes to a PlanRun thread of its own, so that
// a silent device does not freeze the window for as long as the plan's
// requests wait; its lines come back queued. While it runs, "Тест" and
// everything that changes the plan or the line (loading a plan, the line
// settings, the request count) are disabled. Closing the window stops a run
// at once, between two bytes of the request under way; a 06 test still puts
// its register back, which may take the line a second or two, so the window
// stays until the run has ended and then closes, the GUI thread never
// waiting on the line. A write-back that was not confirmed is said in a
// message box when the run ends, or on standard error when the window goes.
// The line settings are kept in "settings.ini" in the working directory,
// read when the window is built and written when it closes.
class vur_MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit vur_MainWindow(QWidget *parent = nullptr);
    ~vur_MainWindow() override;

public slots:
    void on_openPlan_clicked();
    void on_BeginTest_clicked();
    // Loads the plan path + ".tpl"; a plan that cannot be read is refused
    // with a message and the loaded one stays.
    void openFile(const QString &path);
    void createPlan();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fillComboBoxes();
    void buildParamTable();
    void readSettings();
    void writeSettings();
    LineSettings lineSettings() const;
    void runTest();
    void runFinished();
    // Waits for the run's thread (which must have been asked to stop, or
    // have ended) and hands back its unconfirmed write-backs.
    QStringList stopRun();
    void setRunning(bool running);
    void reportUnconfirmed(const QStringList &lines, bool windowStays);

    Ui::vur_MainWindow *ui;
    int m_requestCount = 1;
    TestPlan m_plan;
    OpenFileDialog *m_openDialog = nullptr;
    CreatePlanDialog *m_planDialog = nullptr;
    PlanRun *m_run = nullptr;
    bool m_closeAfterRun = false;
    // Eleven test parameters for the parameter table; the model points at
    // them for the window's lifetime.
    ParamDescriptorList testDescriptors;
    EditableParamModel *m_paramModel = nullptr;
    QTableView *m_paramTable = nullptr;
};

#endif
