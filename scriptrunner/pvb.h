#ifndef PVB_H
#define PVB_H

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// One block of a firmware image for the bootloader, and through `child` and
// `sibling` the tree of the blocks that follow and nest in it.
//
// A block is a 32-byte header (mask, dev, mem, len, 12 reserved bytes and the
// CRC-32 of header bytes 0-27, all words big-endian) followed by len bytes:
// the body and, in its last four bytes, the CRC-32 of the body. A body holds
// either a chain of blocks or raw data. Nodes are numbered in pre-order.
//
// The image belongs to the caller and is shared by all nodes; the image size
// never changes, replacements and CRCs overwrite bytes in place. Any image a
// user picks is outside input: a header whose length does not fit inside its
// region becomes an ERROR_BLOCK leaf, so no node ever reaches outside the image.
//
// A verbose tree writes what it finds and does, as the console shows it, into
// one listing that all its nodes share; the caller takes it to print.
class pvb : public QObject
{
    Q_OBJECT
public:
    enum Kind { RAW_BLOCK = 0, PVB_BLOCK = 1, ERROR_BLOCK = 2, END_NO_DATA = 3 };
    enum { HeaderSize = 32, CrcSize = 4 };
    // Real images nest two levels; the bound keeps hostile images from
    // exhausting the stack.
    enum { MaxDepth = 64 };

    explicit pvb(QByteArray *image, bool verbose = false, int offset = 0, int end = 0,
                 int depth = 0, int order = 0, QObject *parent = nullptr);
    ~pvb() override;

    // The node with that order in this node's subtree and later siblings.
    pvb *findBlock(int order);
    // Replaces the first occurrence of find inside this block's body (the
    // whole region for raw data) by a replacement of equal length.
    bool replace(const QByteArray &find, const QByteArray &replacement);
    bool replaceInBlock(int order, const QByteArray &find, const QByteArray &replacement);
    // Recomputes the CRCs of this node, its subtree and its later siblings,
    // children first, so that a body CRC covers its children's fresh CRCs.
    void updateCrc();
    // True when this node's chain is a sound image: this node is a block,
    // no block of the top chain is damaged and every body CRC matches. The
    // reason of a failure goes to error and to `log`.
    bool checkCrc(QString *error = nullptr);
    // What the tree has written into its listing since the last call (only a
    // verbose one writes).
    QByteArray takeListing();

    // Where a block's body starts and ends (the body CRC excluded); the
    // whole region for raw data, nothing for the other kinds.
    int bodyBegin() const;
    int bodyEnd() const;

    QByteArray *image;
    int offset;
    int end;
    int kind;
    quint32 mask = 0;
    quint32 dev = 0;
    quint32 mem = 0;
    quint32 len = 0;
    quint32 headerCrc = 0;
    pvb *child = nullptr;
    pvb *sibling = nullptr;
    int depth;
    int order;
    int lastOrder;
    bool verbose;
    // Why an ERROR_BLOCK is one.
    QString error;

signals:
    void log(QString text);

private:
    // A node inside the tree: it builds no siblings of its own.
    pvb(QByteArray *image, bool verbose, int offset, int end, int depth, int order,
        std::shared_ptr<QByteArray> listing);
    void build();
    void buildSiblings();
    int readHeader();
    void trace(const QByteArray &text) const;
    void traceNode() const;
    void updateOwnCrc();
    bool checkChain(QString *why, bool top);

    std::shared_ptr<QByteArray> m_listing;
};

#endif
