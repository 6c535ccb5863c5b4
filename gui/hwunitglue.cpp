// The communication GUI's part of the hardware-unit record (engine/hwunit.h):
// loading a device model file, the placeholder unit, the five table models
// and the connection of the chosen protocol to them.

#include "engine/devicemodelreader.h"
#include "engine/hwunit.h"
#include "engine/modbussearcher.h"
#include "engine/protocol.h"
#include "gui/editableparammodel.h"
#include "gui/paramitemmodel.h"
#include "gui/paramitemmodelh.h"
#include "gui/parammodel.h"
#include "gui/testmodel.h"

#include <QLoggingCategory>
#include <QMetaMethod>

namespace {

Q_LOGGING_CATEGORY(lcGlue, "tervane.glue")

struct Connection
{
    bool fromProtocol;
    const char *signal;
    const char *slot;
    Qt::ConnectionType type;
    // The receiving model: 't' the test table, 'h' the history table.
    char model;
};

// The value signals go queued, so that the models are only touched in the
// GUI thread; the edits go queued to a protocol object that lives there. A
// write the device refused (or that was never sent) comes back the way the
// values come, so that it lands behind the values read before it.
const Connection connections[] = {
    {true, "TransferUnitChanged(TransferUnit,QTime)", "ParamUpadate(TransferUnit,QTime)",
     Qt::QueuedConnection, 't'},
    {true, "TransferUnitChanged(TransferUnit,QTime)", "ParamUpadate(TransferUnit,QTime)",
     Qt::QueuedConnection, 'h'},
    {true, "PackTransferUnitChanged(TransferUnit[],QVector<QTime>)",
     "PackParamUpdate(TransferUnit[],QVector<QTime>)", Qt::AutoConnection, 'h'},
    {false, "ParamChanged(int,QByteArray)", "SetSettings(int,QByteArray)", Qt::QueuedConnection,
     't'},
    {true, "SetSettingsFailed(int,QString)", "writeRefused(int,QString)", Qt::QueuedConnection,
     't'},
};

// A method of the object by signature, invalid when its class has none.
QMetaMethod method(const QObject *object, const char *signature, bool isSignal)
{
    const QMetaObject *meta = object->metaObject();
    const QByteArray normal = QMetaObject::normalizedSignature(signature);
    return meta->method(isSignal ? meta->indexOfSignal(normal) : meta->indexOfSlot(normal));
}

} // namespace

QString HWUnit::load(QIODevice *file)
{
    DeviceModelReader reader(parent);
    if (reader.read(file, this))
        return QString();
    return QObject::tr("Parse error in file at line %1, column %2:\n%3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

std::unique_ptr<HWUnit> HWUnit::makeUnknownDevice(QObject *parent)
{
    auto unit = std::make_unique<HWUnit>(parent, QObject::tr("Unknown device"));
    unit->protocols << new ModbusSearcher(nullptr);
    return unit;
}

QList<ParamValue *> HWUnit::valuePointers()
{
    QList<ParamValue *> out;
    for (ParamValue &v : values)
        out << &v;
    return out;
}

QList<QObject *> HWUnit::models() const
{
    return {paramModel, editableParamModel, testModel, itemModel, itemModelH};
}

QString HWUnit::buildItemModels()
{
    for (ParamDescriptor &d : descriptors)
        values.append(ParamValue(&d));
    itemModel = new ParamItemModel(valuePointers(), parent);
    itemModelH = new ParamItemModelH(valuePointers(), parent);
    return QString();
}

QString HWUnit::buildParamModels()
{
    delete paramModel;
    delete editableParamModel;
    delete testModel;
    Protocol *first = protocols.isEmpty() ? nullptr : protocols.first();
    paramModel = new ParamModel(parent, first);
    paramModel->descriptors = &descriptors;
    editableParamModel = new EditableParamModel(parent, first);
    editableParamModel->descriptors = &descriptors;
    testModel = new TestModel(parent, first);
    testModel->setParameters(valuePointers());
    testModel->setDescriptors(descriptors);
    return QString();
}

bool HWUnit::connectProtocol(int index, QIODevice *line, int mode, int hardwareAddress)
{
    if (index < 0 || index >= protocols.size())
        return false;
    // The value signals carry it across threads.
    qRegisterMetaType<TransferUnit>("TransferUnit");
    Protocol *p = protocols[index];
    p->setIODevice(line);
    if (hardwareAddress != -1)
        p->setHardwareAddress(hardwareAddress);
    // The tables show the cells of, and send their test requests to, the
    // protocol that runs.
    for (ParamModel *model : {paramModel, static_cast<ParamModel *>(editableParamModel),
                              static_cast<ParamModel *>(testModel)})
        if (model)
            model->setProtocol(p);
    for (const Connection &c : connections) {
        QObject *model = c.model == 't' ? static_cast<QObject *>(testModel) : itemModelH;
        QObject *sender = c.fromProtocol ? static_cast<QObject *>(p) : model;
        QObject *receiver = c.fromProtocol ? model : static_cast<QObject *>(p);
        if (!model)
            continue;
        // A protocol without cells has neither the value signal nor the
        // write slot; those connections are left out.
        const QMetaMethod signal = method(sender, c.signal, true);
        const QMetaMethod slot = method(receiver, c.slot, false);
        if (!signal.isValid() || !slot.isValid()) {
            qCDebug(lcGlue) << "not connected:" << c.signal << "to" << c.slot;
            continue;
        }
        QObject::connect(sender, signal, receiver, slot, c.type);
    }
    if (mode != 1)
        p->setCyclic(false);
    p->start();
    return true;
}

void HWUnit::makeTestParameters()
{
    ParamDescriptor working;
    for (int n = 0; n <= 10; ++n) {
        working.makeTestParameter(n);
        descriptors.append(working);
    }
    buildParamModels();
}
