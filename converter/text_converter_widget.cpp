#include "converter/text_converter_widget.h"

#include "converter/consoletext.h"
#include "converter/sorvat_converter_thread.h"
#include "converter/text_converter_thread.h"
#include "ui_text_converter_widget.h"

#include <QEvent>
#include <QMessageBox>
#include <QScrollBar>

namespace {

// What each item of the period box does to the two edits. The start is
// today minus daysBack at 00:00; the stop is open (no upper bound) unless
// the item says otherwise.
enum class Start { DaysBack, Minimum, Unchanged };
enum class Stop { Unbounded, EndOfYesterday, Now };
struct Period
{
    Start start;
    int daysBack;
    Stop stop;
};

const Period periods[] = {
    {Start::DaysBack, 0, Stop::Unbounded},      // сегодняшний день
    {Start::DaysBack, 1, Stop::EndOfYesterday}, // вчерашний день
    {Start::DaysBack, 1, Stop::Unbounded},      // последние 2 дня
    {Start::DaysBack, 2, Stop::Unbounded},      // последние 3 дня
    {Start::DaysBack, 4, Stop::Unbounded},      // последние 5 дней
    {Start::DaysBack, 6, Stop::Unbounded},      // последние 7 дней
    {Start::DaysBack, 9, Stop::Unbounded},      // последние 10 дней
    {Start::DaysBack, 14, Stop::Unbounded},     // последние 15 дней
    {Start::DaysBack, 19, Stop::Unbounded},     // последние 20 дней
    {Start::DaysBack, 29, Stop::Unbounded},     // последние 30 дней
    {Start::Minimum, 0, Stop::Unbounded},       // всё время работы
    {Start::Unchanged, 0, Stop::Now}, // указанный интервал времени
};

} // namespace

text_converter_widget::text_converter_widget(QWidget *parent)
    : QWidget(parent), ui(new Ui::text_converter_widget),
      m_now([] { return QDateTime::currentDateTime(); })
{
    ui->setupUi(this);
    ui->stopTimeEdit->setDateTime(m_now());
    connectStart(true);
    connect(ui->time_period_combobox, QOverload<int>::of(&QComboBox::activated), this,
            &text_converter_widget::time_period_selectedSLOT);
    connect(ui->stop_unbounded, &QCheckBox::toggled, this,
            &text_converter_widget::applyUnboundedStop);
    time_period_selectedSLOT(ui->time_period_combobox->currentIndex());
}

// Qt aborts when a running thread is destroyed, and a daily archive export
// still holds records in its file's buffer: every conversion this panel
// started ends between two samples and is waited for.
text_converter_widget::~text_converter_widget()
{
    const QList<QThread *> threads = findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly);
    for (QThread *thread : threads)
        thread->requestInterruption();
    for (QThread *thread : threads)
        thread->wait();
    delete ui;
}

void text_converter_widget::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

void text_converter_widget::connectStart(bool toStart)
{
    disconnect(ui->button_start, &QPushButton::clicked, this, nullptr);
    if (toStart)
        connect(ui->button_start, &QPushButton::clicked, this, &text_converter_widget::start);
    else
        connect(ui->button_start, &QPushButton::clicked, this, &text_converter_widget::stop);
}

void text_converter_widget::start()
{
    ui->progress->clear();
    ui->button_start->setEnabled(false);
    connectStart(false);

    const bool spreadsheet = ui->to_excel_text->isChecked();
    const bool human = ui->to_human_text->isChecked();
    const bool rebuild = ui->check_update_database->isChecked();
    if (ui->to_sva->isChecked()) {
        startSorvatConversion();
        return;
    }
    const int flags = (spreadsheet ? text_converter_thread::Spreadsheet : 0) +
                      (human ? text_converter_thread::Human : 0) +
                      (rebuild ? text_converter_thread::Rebuild : 0);
    const char separator = ui->separator_box->currentIndex() != 0 ? ',' : '.';
    const QDateTime start = ui->startTimeEdit->dateTime();
    const QDateTime stop =
        ui->stop_unbounded->isChecked() ? QDateTime() : ui->stopTimeEdit->dateTime();
    m_thread = new text_converter_thread(m_folder, flags, ui->readInterval->time(), separator,
                                         start, stop, this);
    connect(m_thread, &text_converter_thread::missingDrivers, this, [](const QString &text) {
        QMessageBox::information(nullptr, QString(), text, QMessageBox::Ok);
    });
    emit conversionCreated(m_thread);
    watch(m_thread);
}

// The export into the other control station's daily archive files takes
// only the folder: period, interval, rebuild and separator do not apply.
void text_converter_widget::startSorvatConversion()
{
    watch(new sorvat_converter_thread(m_folder, this));
}

// The log, progress bar and Start follow the conversion from its start; its
// console text goes to the process's console as it comes.
void text_converter_widget::watch(ConversionThread *thread)
{
    connect(thread, &ConversionThread::console, thread, &printConsoleText, Qt::DirectConnection);
    connect(thread, &ConversionThread::log, ui->progress, &QTextEdit::append);
    connect(thread, &ConversionThread::percent, ui->progress_bar, &QProgressBar::setValue);
    connect(thread, &QThread::finished, this, &text_converter_widget::stopped);
    thread->start(QThread::InheritPriority);
}

// A running conversion ends only with the window: Start stays disabled while
// it runs.
void text_converter_widget::stop() {}

void text_converter_widget::stopped()
{
    ui->button_start->setText(tr("Старт"));
    ui->button_start->setEnabled(true);
    connectStart(true);
}

void text_converter_widget::terminated()
{
    ui->button_start->setText(tr("Старт"));
    connectStart(true);
}

void text_converter_widget::log(QString text)
{
    QScrollBar *bar = ui->progress->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    ui->progress->append(text);
    if (atEnd)
        bar->setValue(bar->maximum());
}

void text_converter_widget::selectedDir(QString folder)
{
    m_folder = folder;
}

void text_converter_widget::time_period_selectedSLOT(int item)
{
    ui->button_start->setText(tr("Старт"));
    const bool custom = ui->time_period_combobox->count() == item + 1;
    m_customPeriod = custom;
    ui->startTimeEdit->setEnabled(custom);
    ui->stop_unbounded->setEnabled(custom);
    if (item < 0 || item >= int(std::size(periods)))
        return;
    const Period &period = periods[item];
    const QDateTime now = m_now();
    const QDate today = now.date();
    if (period.start == Start::DaysBack)
        ui->startTimeEdit->setDateTime(QDateTime(today.addDays(-period.daysBack), QTime(0, 0)));
    else if (period.start == Start::Minimum)
        ui->startTimeEdit->setDateTime(ui->startTimeEdit->minimumDateTime());
    switch (period.stop) {
    case Stop::Unbounded:
        ui->stop_unbounded->setChecked(true);
        ui->stopTimeEdit->setDateTime(ui->stopTimeEdit->maximumDateTime());
        break;
    case Stop::EndOfYesterday:
        ui->stop_unbounded->setChecked(false);
        ui->stopTimeEdit->setDateTime(QDateTime(today.addDays(-1), QTime(23, 59, 59, 999)));
        break;
    case Stop::Now:
        ui->stop_unbounded->setChecked(false);
        ui->stopTimeEdit->setDateTime(now);
        break;
    }
    applyUnboundedStop();
}

// The stop edit takes part only in a chosen interval with an upper bound.
void text_converter_widget::applyUnboundedStop()
{
    ui->stopTimeEdit->setEnabled(m_customPeriod && !ui->stop_unbounded->isChecked());
}

void text_converter_widget::set_start_time(QDateTime &time)
{
    ui->startTimeEdit->setDateTime(time);
}

void text_converter_widget::set_stop_time(QDateTime &time)
{
    ui->stopTimeEdit->setDateTime(time);
}

void text_converter_widget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
