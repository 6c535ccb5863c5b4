#ifndef TESTWIDGET_H
#define TESTWIDGET_H

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class HexSpinBox;
class QDateTime;
class QLabel;
class HWUnit;
class PairEditWidget;
class ParamDescriptor;
class ParamModel;
class Protocol;
class QAbstractItemModel;
class QAction;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class QTableView;
class QTimer;
class QXmlStreamWriter;

// The view of one opened device, shown in a tab of the device form.
//
// Modes 0 and 1, the test view: the device's live values (the record's test
// table) with a toggle that starts and pauses cyclic polling (on from the
// start in mode 1), and a context menu of one-time reads of the selected
// parameters, one request each or grouped; values are edited in place and
// go to the device through the test table. Mode 2, the edit view of the
// device model: the descriptor table with buttons to add and delete
// parameters, clear the model and save it as a device model file, fields
// for the name and the address, and the value-to-text pairs dialog. Any
// other mode: the read-only descriptor table.
//
// Everything that talks to the device goes to the protocol the tables are
// bound to, the one the device widget started. While that protocol's thread
// does not run (the line did not open, the user stopped it, the model has no
// protocol) the toggle and the one-time reads are disabled and nothing shows
// polling; without a protocol the address field is disabled and a save keeps
// the protocols as they are. Writes the device refused are listed in one
// warning box that does not block. When polls fail several times in a row,
// a notice above the table tells why and when the device last answered,
// until it answers again or polling is switched off; when the line goes
// away, the notice says so.
//
// GUI thread only. Owns neither the record nor its models: when the table's
// model goes (the device widget freed the device) the view turns inert and
// touches nothing of the device any more. It never stops the protocol.
class TestWidget : public QWidget
{
    Q_OBJECT
public:
    TestWidget(HWUnit *unit, int mode, QWidget *parent = nullptr);

    // A whole device model document: the declaration, the record's "device"
    // element, indented by 4 spaces.
    static void writeDeviceXml(QXmlStreamWriter &writer, HWUnit *unit);

public slots:
    void customSingleTestSlot();
    void customSpanTestSlot();
    void defaultTestSlot();
    void saveXmlDeviceSlot();
    void addParameterSlot();
    void insertParameterSlot();
    void delParameterSlot();
    void editPairsSlot();
    void getPairsSlot();
    void testRunningBtnCheckedSlot(bool checked);
    void newDevSlot();
    void popupTest(QPoint point);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTestView(QHBoxLayout *buttons, bool polling);
    void buildEditView(QHBoxLayout *buttons, QGridLayout *grid);
    void watchProtocol();
    void showPollingState();
    void showWriteFailure(int paramId, const QString &reason);
    QLabel *makeFailureNotice();
    void showPollFailures(int inARow, const QString &reason, const QDateTime &lastAnswer);
    void hidePollFailures();
    void showLineLost(const QString &reason);
    void deviceGone();
    void widenValueColumn();
    ParamModel *paramModel() const;
    Protocol *protocol() const;
    ParamDescriptor *descriptorOfRow(int row) const;
    QList<int> selectedParamIds() const;
    bool saveDevice(const QString &path, QString *error);

    HWUnit *hwUnit;
    QPointer<QAbstractItemModel> tableModel;
    QTableView *tableView;
    QMenu *contextMenu;
    QPushButton *pollButton = nullptr;
    QLabel *failureNotice = nullptr;
    bool lineLost = false;
    HexSpinBox *addressBox = nullptr;
    QLineEdit *nameEdit = nullptr;
    QPointer<PairEditWidget> pairDialog;

    QList<QAction *> testActions;
    QList<QMetaObject::Connection> protocolConnections;
    QPointer<QMessageBox> failureBox;
    QTimer *valueWidthCheck = nullptr;
};

#endif
