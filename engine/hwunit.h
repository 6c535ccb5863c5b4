#ifndef HWUNIT_H
#define HWUNIT_H

#include "engine/paramdescriptorlist.h"
#include "engine/paramvalue.h"

#include <QList>
#include <QString>
#include <QStringList>

class EditableParamModel;
class ParamItemModel;
class ParamItemModelH;
class ParamModel;
class Protocol;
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
};

#endif
