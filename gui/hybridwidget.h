#ifndef HYBRIDWIDGET_H
#define HYBRIDWIDGET_H

#include <QMap>
#include <QModelIndex>
#include <QVariant>
#include <QWidget>

class HexSpinBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QVBoxLayout;
class RegEditModel;

// The register editor: a window of its own in which the user composes
// register keys from a function (1 to 4, or 5 for a cell that is never
// polled), a register, a bit offset and a byte offset in the parameter, adds
// and deletes them and edits their update periods (ms). Its value is the key ->
// period map of one parameter, as the descriptor table's register column
// gives and takes it. The value is the editor's user property, so an item
// delegate commits it like any editor's. GUI thread only.
class HybridWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap value READ value WRITE setValue USER true)
public:
    explicit HybridWidget(QWidget *parent = nullptr);

    void setValue(const QMap<QString, QVariant> &map);
    QMap<QString, QVariant> value() const;

public slots:
    void addRegister();
    void delRegister();
    void copyToEdit(QModelIndex index);

private:
    QHBoxLayout *fieldsRow;
    QHBoxLayout *buttonsRow;
    QVBoxLayout *mainColumn;
    QVBoxLayout *fieldColumns[4];
    HexSpinBox *functionBox;
    HexSpinBox *registerBox;
    QSpinBox *bitOffsetBox;
    QSpinBox *paramOffsetBox;
    QLabel *fieldLabels[4];
    QPushButton *addButton;
    QPushButton *delButton;
    QTableView *registerView;
    RegEditModel *registerModel;
};

#endif
