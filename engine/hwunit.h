#ifndef HWUNIT_H
#define HWUNIT_H

#include "engine/paramdescriptorlist.h"
#include "engine/paramvalue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class EditableParamModel;
class ParamItemModel;
class ParamItemModelH;
class ParamModel;
class Protocol;
class QIODevice;
class QObject;
class QXmlStreamWriter;
class TestModel;

// The record of one opened device. It lists what belongs to the device but
// deletes none of it: the protocols and the models are Qt children of
// `parent`, and the values and descriptors must outlive the models that show
// them.
class HWUnit
{
public:
    explicit HWUnit(QObject *parent = nullptr, const QString &name = QString());
    HWUnit(const HWUnit &) = delete;
    HWUnit &operator=(const HWUnit &) = delete;

    QList<Protocol *> protocols;
    QList<ParamValue> values;
    ParamDescriptorList descriptors;
    QStringList texts;
    ParamModel *paramModel = nullptr;
    EditableParamModel *editableParamModel = nullptr;
    TestModel *testModel = nullptr;
    ParamItemModel *itemModel = nullptr;
    ParamItemModelH *itemModelH = nullptr;
    QString unitName;
    QObject *parent = nullptr;

    void setName(const QString &name) { unitName = name; }
    // The name, or "Unknow device name!!!" while none has been set.
    QString name() const;

    // Writes the record as the "device" element of a device model document.
    void writeXml(QXmlStreamWriter &writer) const;

    // What the communication GUI does with a record: defined in its library
    // (gui/hwunitglue.cpp), so that the engine needs none of the models.
    // GUI thread only.
    //
    // Reads a device model file into this record, the protocols becoming Qt
    // children of `parent`; a null text on success, else the parse message
    // with line and column. What was read before a fault stays.
    QString load(QIODevice *file);
    // The placeholder record of a device form: "Unknown device" with one
    // Modbus search protocol (no Qt parent; the record's owner deletes it).
    static std::unique_ptr<HWUnit> makeUnknownDevice(QObject *parent);
    // One value per descriptor, then the item model and the history model
    // over them (children of `parent`). Always a null text.
    QString buildItemModels();
    // The descriptor table, the editable table and the test table, bound to
    // the first protocol until connectProtocol binds them to the chosen one
    // (children of `parent`; earlier ones of this record are deleted). Needs
    // the values. Always a null text.
    QString buildParamModels();
    // Gives protocol `index` the line (and the address, unless -1), binds the
    // three parameter tables to it, connects it to the test table and the
    // history table, and starts it, cyclic only in mode 1 (0 test view, 1
    // poll, 2 edit). False, starting nothing, for an index outside the list.
    bool connectProtocol(int index, QIODevice *line, int mode, int hardwareAddress);
    // Eleven generated descriptors, then the parameter tables again.
    void makeTestParameters();
    // The record's values, in order, as the models take them.
    QList<ParamValue *> valuePointers();
    // The five table models (null where one was not made), for their owner
    // to adopt and delete.
    QList<QObject *> models() const;
};

#endif
