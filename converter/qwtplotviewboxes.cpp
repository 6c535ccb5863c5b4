// QwtPlotView's column of curve boxes: made while a file is read, filled in
// by a rebuild, and for many columns in slices between which the window
// keeps turning its event loop.
#include "converter/historyloader.h"
#include "converter/paramitemmodeldb.h"
#include "converter/qwtplotview.h"
#include "ui_qwtplotview.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// The longest the window's thread makes boxes at a time.
const qint64 sliceNs = 8000000;

// A box repainted looks through the widgets beside it for any that cover
// it, so that a change to every box of one flat column (their states, their
// showing) costs the square of their number: they sit in groups of this
// many.
const int boxesPerGroup = 64;

} // namespace

bool QwtPlotView::isLoading() const
{
    return loader->isLoading() || growingColumn();
}

// Boxes live as long as the model: a rebuild finds them made already, and
// adds those the column still lacks. A few go in at once; many go in
// slices, and a box added later takes the state "Check//Uncheck all" last
// gave the others.
void QwtPlotView::growCurveColumn(int boxes)
{
    boxTarget = boxes;
    if (!growingColumn())
        return;
    // The boxes of a new model come together: their column is laid out
    // once for all of them rather than once for each box shown, and is
    // hidden meanwhile, since each box shown on a shown column would look
    // through all the others.
    ui->curveColumn->hide();
    ui->curveLayout->setEnabled(false);
    if (makeBoxes())
        boxTimer->start();
}

bool QwtPlotView::growingColumn() const
{
    return checkBoxes.size() - 1 < boxTarget;
}

// One slice: boxes for the column, else spare boxes for a file being read.
// True when work is left for another slice.
bool QwtPlotView::makeBoxes()
{
    QElapsedTimer slice;
    slice.start();
    const bool growing = growingColumn();
    while (slice.nsecsElapsed() < sliceNs) {
        if (growingColumn())
            addCheckBox(checkBoxes.size());
        else if (spareBoxes.size() < spareTarget)
            spareBoxes.append(makeCheckBox(spareBoxes.size() + 1));
        else
            break;
    }
    if (growing && !growingColumn())
        curveColumnGrown();
    return growingColumn() || spareBoxes.size() < spareTarget;
}

void QwtPlotView::curveColumnGrown()
{
    ui->curveLayout->setEnabled(true);
    ui->curveColumn->show();
    // Spares made for a file still being read stay for its rebuild.
    if (!loader->isReading(spareRead)) {
        spareTarget = 0;
        spareRead = nullptr;
        dropSpareCheckBoxes();
    }
    fitCurveColumn();
}

void QwtPlotView::addCheckBox(int column)
{
    QCheckBox *box = nullptr;
    if (column - 1 < spareBoxes.size())
        std::swap(box, spareBoxes[column - 1]);
    if (!box)
        box = makeCheckBox(column);
    box->setText(model->headerData(column, Qt::Horizontal)
                     .toString()
                     .replace(QLatin1Char('\n'), QLatin1Char(' ')));
    box->setChecked(newBoxesChecked);
    box->setEnabled(!zoomOn);
    QWidget *group = boxGroup(column);
    group->layout()->addWidget(box);
    box->show();
    group->show();
    checkBoxes.append(box);
    boxCount = checkBoxes.size() - 1;
    connect(box, SIGNAL(clicked(bool)), this, SLOT(curvVisibleChanged(bool)));
}

// A hidden box in the colour of a column, made in the curve column, its
// style worked out; the text comes with the model.
QCheckBox *QwtPlotView::makeCheckBox(int column)
{
    const QColor colour = colours[column % colours.size()];
    auto *box = new QCheckBox(boxGroup(column));
    box->hide();
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, colour);
    box->setPalette(palette);
    box->setStyleSheet(
        QStringLiteral("color: rgba(%1,%2,%3,255);\nbackground-color:rgba(0,139,0,0)")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
    box->ensurePolished();
    return box;
}

// While a file is read the window has little else to do: the boxes of the
// columns it announces are made then, in slices, not after the read.
void QwtPlotView::prepareCheckBoxes(int count, const ParamItemModelDB *reading)
{
    spareTarget = count;
    spareRead = reading;
    if (spareBoxes.size() < spareTarget && !boxTimer->isActive())
        boxTimer->start();
}

// The group that holds the box of a column, laid out in the column as the
// boxes would be; hidden while it has none.
QWidget *QwtPlotView::boxGroup(int column)
{
    const int index = (column - 1) / boxesPerGroup;
    while (boxGroups.size() <= index) {
        auto *group = new QWidget(ui->curveColumn);
        group->hide();
        auto *layout = new QBoxLayout(ui->curveLayout->direction(), group);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(ui->curveLayout->spacing());
        ui->curveLayout->addWidget(group);
        boxGroups.append(group);
    }
    return boxGroups[index];
}

// The model's boxes go; spares made for a file being read stay.
void QwtPlotView::dropCheckBoxes()
{
    for (int i = 1; i < checkBoxes.size(); ++i)
        delete checkBoxes[i];
    checkBoxes.resize(1);
    for (QWidget *group : boxGroups)
        group->hide();
}

void QwtPlotView::dropSpareCheckBoxes()
{
    for (QCheckBox *box : spareBoxes)
        delete box;
    spareBoxes.clear();
}

// "Check//Uncheck all" is ticked when every curve is shown, those whose
// boxes are still to come too, and only then: its next click always shows
// or hides some curve. Without curves it stays unticked, since the boxes of
// a next file come unticked.
void QwtPlotView::showWhetherAllChecked()
{
    const int made = checkBoxes.size() - 1;
    bool every = std::max(made, boxTarget) > 0 && (made >= boxTarget || newBoxesChecked);
    for (int i = 1; every && i < checkBoxes.size(); ++i)
        every = checkBoxes[i]->isChecked();
    checkBoxes[0]->setChecked(every);
}

// The column is as wide as its widest box beside its scroll bar, and no
// taller than its boxes: "Check//Uncheck all" follows right below them.
void QwtPlotView::fitCurveColumn()
{
    ui->curveLayout->invalidate();
    const QSize boxes = ui->curveLayout->sizeHint();
    QScrollArea *area = ui->curveScrollArea;
    area->setMinimumWidth(boxes.width() + area->verticalScrollBar()->sizeHint().width());
    area->setMaximumHeight(boxes.height());
}
