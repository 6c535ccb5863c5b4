#ifndef PAIREDITWIDGET_H
#define PAIREDITWIDGET_H

#include "engine/paramdescriptor.h"

#include <QDialog>

class PairEditDelegate;
class PairEditModel;
class QPushButton;
class QTableView;

// The pairs dialog: edits the value-to-text pairs of a copy of one
// parameter's descriptor. Closing the window (its close button) asks for the
// edited copy to be taken back with saveRequested(); Escape dismisses the
// dialog without it. GUI thread only.
class PairEditWidget : public QDialog
{
    Q_OBJECT
public:
    explicit PairEditWidget(QWidget *parent = nullptr);

    void setPairs(const ParamDescriptor &descriptor);
    // The copy without the lines that lack a value or a text.
    ParamDescriptor pairs();

signals:
    void saveRequested();

public slots:
    void addLine();
    void insLine();
    void delLine();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *addLineButton;
    QPushButton *insertLineButton;
    QPushButton *deleteLineButton;
    QTableView *pairView;
    PairEditModel *pairModel;
    PairEditDelegate *pairDelegate;
};

#endif
