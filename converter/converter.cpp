#include "converter/converter.h"

#include "converter/text_converter_widget.h"
#include "ui_converter.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileSystemModel>
#include <QUrl>

converter::converter(QWidget *parent)
    : QDialog(parent), ui(new Ui::converterClass), m_folders(new QFileSystemModel(this))
{
    ui->setupUi(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setRootPath(QDir::rootPath());
    ui->dirView->setModel(m_folders);
    for (int column = 1; column <= 3; ++column)
        ui->dirView->hideColumn(column);

    connect(ui->dirView, &QTreeView::pressed, this, &converter::item_selected_SLOT);
    connect(ui->dirView, &QTreeView::activated, this, &converter::item_selected_SLOT);
    // The arrow keys move the current folder without a press or an
    // activation; the folder converted is the one the tree shows as current.
    connect(ui->dirView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    item_selected_SLOT(current);
            });
    connect(this, &converter::item_selected_SIGNAL, ui->to_text_widget,
            &text_converter_widget::selectedDir);
    connect(this, &converter::item_selected_SIGNAL, ui->folder_name, &QLabel::setText);
    connect(this, &converter::log, ui->to_text_widget, &text_converter_widget::log);

    // The user's home folder is where the tree starts.
    const QModelIndex home = m_folders->index(QDir::homePath());
    ui->dirView->setCurrentIndex(home);
    ui->dirView->scrollTo(home);
    item_selected_SLOT(home);

    auto *openFolder = new QAction(this);
    openFolder->setShortcut(QKeySequence(tr(" ")));
    openFolder->setShortcutContext(Qt::WidgetShortcut);
    connect(openFolder, &QAction::triggered, this, &converter::open_folder_SLOT);
    ui->dirView->addAction(openFolder);
}

converter::~converter()
{
    delete ui;
}

text_converter_widget *converter::panel() const
{
    return ui->to_text_widget;
}

void converter::item_selected_SLOT(QModelIndex index)
{
    emit item_selected_SIGNAL(m_folders->filePath(index));
}

// The desktop's file manager shows the folder; no command line is built
// from the path.
void converter::open_folder_SLOT()
{
    const QString folder = m_folders->filePath(ui->dirView->currentIndex());
    if (!folder.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
