#ifndef PARAMETERREADER_H
#define PARAMETERREADER_H

#include "converter/cadrdescriptor.h"
#include "converter/cadrparameter.h"
#include "converter/folderreader.h"

#include <QXmlStreamReader>

#include <vector>

// Turns the frames of an archive folder into parameter samples, as the frame
// table "cadres.xml" describes them: call nextSample until it returns -1.
class ParameterReader : public FolderReader
{
    Q_OBJECT
public:
    ParameterReader(const QString &folder, QSqlDatabase *database, QObject *parent = nullptr);
    explicit ParameterReader(const QString &folder, QObject *parent = nullptr);

    int nextSample(ParameterSample &sample);
    bool takeUpdated(ParameterSample &sample);
    bool loadDescription();
    int countElements(const QString &name);

    // The frame table did not load: no frame can be decoded in this pass.
    bool descriptionFailed() const { return m_loadFailed; }
    // Everything this pass met was read as the frame table says: the table
    // loaded whole (no data byte left out), every archive file opened, and
    // table files took every row. A frame cut short at the end of a file does
    // not count against it: that frame is read once the file has grown.
    bool complete() const;

    const std::vector<CadrParameter> &parameters() const { return m_parameters; }
    const std::vector<CadrDescriptor> &cadres() const { return m_cadres; }

private:
    std::unique_ptr<QFile> openDescription();
    void readCadres();
    void readParameters();
    void decode(const CadrDescriptor &cadr, const ParameterSample &frame);

    QXmlStreamReader m_xml;
    bool m_loaded = false;
    bool m_loadFailed = false;
    bool m_bytesLeftOut = false; // the table named a data byte that cannot be placed
    std::vector<CadrParameter> m_parameters;
    size_t m_scanFrom = 0; // no parameter before this one is flagged updated
    std::vector<CadrDescriptor> m_cadres;
};

#endif
