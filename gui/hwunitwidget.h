#ifndef HWUNITWIDGET_H
#define HWUNITWIDGET_H

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class HWUnit;
class QIODevice;
class QMessageBox;
class QTableView;
class TestWidget;

namespace Ui {
class HWUnitWidget;
}

// One opened device in the device form: a push button with the device's
// name and a menu (one checkable entry per protocol, ticked while its
// thread runs, which stops it; one entry per added window, which raises it).
//
// The widget is the one owner of the device: its record, values and
// descriptors, the five table models, the protocols and the never-shown item
// view. On destruction it stops every protocol thread and waits for it (at
// the latest after the transaction in progress), then deletes the views it
// made, the models (with them the values they still had queued), the
// protocols and the record. Nothing of the device stays with the form.
//
// How a host (the device form) uses it, all in the GUI thread:
//
//     auto *w = new HWUnitWidget(form, &modelFile);  // warns if it does not load
//     w->hardwareAddress = address;                  // -1 keeps the model's
//     w->connectProtocol(&line, mode);               // asks for the protocol,
//                                                    // opens the line, starts it
//     TestWidget *view = w->makeTestWidget(&line, mode);  // null without record
//     ... view shown in a tab ...
//     delete view;   // the views first: they show the widget's models
//     delete w;      // stops the threads, frees the device
//     line.close();  // the line only after the threads that use it
//
// A view that outlives the widget loses its models and turns inert rather
// than touching freed data. When the started protocol loses its line (the
// adapter pulled out), one warning box that does not block names the port
// and the reason; the protocol's entry loses its tick as its thread ends.
// Modes: 0 test view, 1 test view polling from the start, 2 edit view of
// the device model.
class HWUnitWidget : public QWidget
{
    Q_OBJECT
public:
    // Reads the device model file; a file that does not load is shown in a
    // warning box and leaves the widget without record.
    HWUnitWidget(QWidget *parent, QIODevice *modelFile);
    // Takes over a record made elsewhere (the form's placeholder).
    HWUnitWidget(QWidget *parent, std::unique_ptr<HWUnit> unit);
    ~HWUnitWidget() override;

    // The address the next connectProtocol gives the protocol; -1 keeps the
    // address of the device model file.
    int hardwareAddress = -1;

    // The device's name, or "NO HW DEVICE TO GUI!!!" without record.
    QString unitName() const;
    HWUnit *record() const { return unit.get(); }
    // The windows added with addView that still exist, in order.
    QList<QWidget *> addedViews() const;

    void buildMenu();
    // A menu entry "Window--<title>" that raises the window (not owned).
    void addView(QWidget *window, const QString &title);
    // The device's test view (modes 0, 1), edit view (2) or descriptor table
    // (others), without parent: the caller owns it. Null without record.
    TestWidget *makeTestWidget(QIODevice *line, int mode);
    // Lets the user choose among several protocols, opens the line and
    // starts the chosen protocol on it. Returns the item view made for it
    // (owned by this widget, never shown), or null when there is no record,
    // no protocol, no line, or the line does not open (then with a warning).
    QTableView *connectProtocol(QIODevice *line, int mode);
    // Every row of the view's model 18 pixels high.
    static void setRowHeights(QTableView *view);

protected:
    void changeEvent(QEvent *event) override;

private:
    void adopt();
    int chooseProtocol() const;
    bool openLine(QIODevice *line);
    void warnLineLost(const QString &port, const QString &reason);
    void releaseUnit();

    std::unique_ptr<Ui::HWUnitWidget> ui;
    std::unique_ptr<HWUnit> unit;
    QList<QPointer<QWidget>> views;
    QList<QTableView *> itemViews;
    QPointer<QMessageBox> lineLostBox;
};

#endif
