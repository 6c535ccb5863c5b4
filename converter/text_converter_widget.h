#ifndef TEXT_CONVERTER_WIDGET_H
#define TEXT_CONVERTER_WIDGET_H

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>

namespace Ui {
class text_converter_widget;
}
class ConversionThread;
class text_converter_thread;

// The converter's panel: export options, the period, Start, progress and log.
// It is idle (Start connected to start()) or converting (Start disabled and
// connected to stop()) until the thread's finished() calls stopped().
class text_converter_widget : public QWidget
{
    Q_OBJECT
public:
    explicit text_converter_widget(QWidget *parent = nullptr);
    // A conversion still running is stopped and waited for: the import is
    // rolled back, so the database stays as it was before it.
    ~text_converter_widget() override;

    // The clock the periods are counted from (the computer's by default).
    void setClock(std::function<QDateTime()> now);
    text_converter_thread *conversionThread() const { return m_thread; }
    QString selectedFolder() const { return m_folder; }

signals:
    // A conversion's thread is ready and about to start (for observers such
    // as tests that need its signals from the first one on).
    void conversionCreated(text_converter_thread *thread);

public slots:
    void start();
    void stop();
    void stopped();
    void terminated();
    void log(QString text);
    void selectedDir(QString folder);
    void time_period_selectedSLOT(int item);
    void set_start_time(QDateTime &time);
    void set_stop_time(QDateTime &time);

protected:
    void changeEvent(QEvent *event) override;

private:
    void startSorvatConversion();
    void watch(ConversionThread *thread);
    void connectStart(bool toStart);
    void applyUnboundedStop();

    Ui::text_converter_widget *ui;
    QString m_folder;
    text_converter_thread *m_thread = nullptr;
    bool m_customPeriod = false;
    std::function<QDateTime()> m_now;
};

#endif
