#ifndef CONVERTER_H
#define CONVERTER_H

#include <QDialog>
#include <QModelIndex>
#include <QString>

namespace Ui {
class converterClass;
}
class QFileSystemModel;
class text_converter_widget;

// The converter window: the folder tree on the left, the conversion panel on
// the right. The tree's current folder, reached by mouse or keyboard, is the
// one the panel converts.
class converter : public QDialog
{
    Q_OBJECT
public:
    explicit converter(QWidget *parent = nullptr);
    ~converter() override;

    text_converter_widget *panel() const;

signals:
    void item_selected_SIGNAL(QString folder);
    void log(QString text);

public slots:
    void item_selected_SLOT(QModelIndex index);
    void open_folder_SLOT();

private:
    Ui::converterClass *ui;
    QFileSystemModel *m_folders;
};

#endif
