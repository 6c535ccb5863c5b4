/*
 * Parses a firmware image into a tree of nodes while the root is constructed, then patches and
 * checks the image through that tree. build() classifies a node by its header and descends into a
 * block's body, and buildSiblings() walks the blocks that follow in the same region. Nodes keep
 * offsets, not copies, so replace() writes straight into the image and leaves the CRCs stale until
 * updateCrc() runs from the root. Log texts pass from node to node up to the root's log signal.
 */
#include "scriptrunner/pvb.h"

#include "scriptrunner/crc32.h"

#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace {

quint32 wordAt(const QByteArray &image, qint64 pos)
{
    return qFromBigEndian<quint32>(image.constData() + pos);
}

void putWordAt(QByteArray &image, qint64 pos, quint32 value)
{
    qToBigEndian<quint32>(value, image.data() + pos);
}

} // namespace

pvb::pvb(QByteArray *image, bool verbose, int offset, int end, int depth, int order,
         QObject *parent)
    : QObject(parent), image(image), offset(offset), end(end), kind(END_NO_DATA), depth(depth),
      order(order), lastOrder(order), verbose(verbose), m_listing(std::make_shared<QByteArray>())
{
    build();
    // Only this public constructor builds siblings; inside the tree, the first node of each chain
    // is told to do so by build().
    buildSiblings();
}

pvb::pvb(QByteArray *image, bool verbose, int offset, int end, int depth, int order,
         std::shared_ptr<QByteArray> listing)
    : QObject(nullptr), image(image), offset(offset), end(end), kind(END_NO_DATA), depth(depth),
      order(order), lastOrder(order), verbose(verbose), m_listing(std::move(listing))
{
    build();
}

pvb::~pvb()
{
    // This does recurse, but only as deep as blocks nest, which MaxDepth bounds.
    delete child;
    // A chain can be long: free it in a loop, not by recursion.
    pvb *next = sibling;
    sibling = nullptr;
    while (next) {
        pvb *after = next->sibling;
        // Detached first, so that the destructor of next finds no chain left to walk.
        next->sibling = nullptr;
        delete next;
        next = after;
    }
}

void pvb::build()
{
    const int size = image ? image->size() : 0;
    // An end of 0 stands for the whole image. An offset outside the region is moved to its end, so
    // the node becomes END_NO_DATA.
    if (end <= 0 || end > size)
        end = size;
    if (offset < 0 || offset > end)
        offset = end;
    kind = readHeader();
    traceNode();
    if (kind != PVB_BLOCK)
        return;
    child =
        new pvb(image, verbose, offset + HeaderSize, bodyEnd(), depth + 1, order + 1, m_listing);
    connect(child, &pvb::log, this, &pvb::log);
    child->buildSiblings();
    pvb *last = child;
    while (last->sibling)
        last = last->sibling;
    // Closes the range of orders in this subtree; findBlock() relies on it to skip the subtree,
    // and buildSiblings() to number the next block.
    lastOrder = last->lastOrder;
}

// The siblings of a chain are built here, one after another, by the chain's
// first node: an image of many small blocks must not nest one call per block.
void pvb::buildSiblings()
{
    pvb *last = this;
    while (last->kind == PVB_BLOCK) {
        // A block at 0 with len 100 has its body at 32 to 127, its CRC at 128 and the next header
        // at 132. Only a PVB_BLOCK has a checked length, so any other kind ends the chain.
        const qint64 next = qint64(last->offset) + HeaderSize + last->len;
        if (next >= end)
            break;
        last->sibling =
            new pvb(image, verbose, int(next), end, depth, last->lastOrder + 1, m_listing);
        connect(last->sibling, &pvb::log, this, &pvb::log);
        last = last->sibling;
    }
}

int pvb::readHeader()
{
    const qint64 remaining = qint64(end) - offset;
    if (remaining <= 0)
        return END_NO_DATA;
    if (remaining < 4)
        return RAW_BLOCK;
    mask = wordAt(*image, offset);
    // The top byte of the mask marks a block: 0xFF000001 gives 0xFF and goes on, 0x7F000001 makes
    // the region raw data.
    if ((mask >> 24) != 0xFF)
        return RAW_BLOCK;
    if (remaining >= HeaderSize) {
        dev = wordAt(*image, offset + 4);
        mem = wordAt(*image, offset + 8);
        len = wordAt(*image, offset + 12);
        headerCrc = wordAt(*image, offset + 28);
    }
    // 64-bit sums: a length near 2^32 must not wrap into the region.
    if (remaining < HeaderSize)
        error = QStringLiteral("the header is cut off");
    else if (crc32Ieee(*image, offset, 28) != headerCrc)
        error = QStringLiteral("the header CRC does not match");
    else if (len < CrcSize || qint64(len) > remaining - HeaderSize)
        error = QStringLiteral("the length %1 does not fit in %2 bytes")
                    .arg(len)
                    .arg(remaining - HeaderSize);
    else if (depth > MaxDepth)
        error = QStringLiteral("blocks nest deeper than %1 levels").arg(int(MaxDepth));
    else
        return PVB_BLOCK;
    trace("[!!] Error block found ");
    emit log(QStringLiteral("[!!] Error block found"));
    return ERROR_BLOCK;
}

void pvb::trace(const QByteArray &text) const
{
    if (verbose)
        m_listing->append(text);
}

QByteArray pvb::takeListing()
{
    // The swap empties the listing shared by all nodes, so any node may be asked and no text is
    // handed out twice.
    QByteArray listing;
    listing.swap(*m_listing);
    return listing;
}

void pvb::traceNode() const
{
    if (!verbose)
        return;
    char line[128];
    switch (kind) {
    case PVB_BLOCK:
        std::snprintf(line, sizeof line, "PVB_BLOCK %d Mask: %x Dev: %x Mem: %x Order: %d\r\n",
                      offset, unsigned(mask), unsigned(dev), unsigned(mem), order);
        break;
    case ERROR_BLOCK:
        std::snprintf(line, sizeof line, "ERROR_BLOCK %d \r\n", offset);
        break;
    case RAW_BLOCK:
        std::snprintf(line, sizeof line, "RAW_BLOCK %d Order: %d\r\n", offset, order);
        break;
    default:
        std::snprintf(line, sizeof line, "END_NO_DATA %d Order: %d\r\n", offset, order);
        break;
    }
    trace(QByteArray(depth, '\t').append(line));
}

int pvb::bodyBegin() const
{
    if (kind == PVB_BLOCK)
        return offset + HeaderSize;
    // ERROR_BLOCK and END_NO_DATA begin at their end, which makes their body empty.
    return kind == RAW_BLOCK ? offset : end;
}

int pvb::bodyEnd() const
{
    // len counts the body CRC too, hence the subtraction: offset 0 and len 100 give 128.
    // readHeader() has made sure the sum stays within the region, so the cast loses nothing.
    if (kind == PVB_BLOCK)
        return offset + int(len) + HeaderSize - CrcSize;
    return end;
}

pvb *pvb::findBlock(int wanted)
{
    pvb *node = this;
    while (node) {
        if (node->order == wanted)
            return node;
        if (wanted < node->order)
            return nullptr;
        // Orders are in pre-order, so lastOrder tells whether the subtree can hold the wanted one.
        // With a root 0 to 2 and its children 1 and 2, a search for 2 enters the child 1, whose
        // lastOrder is 1, and moves on to its sibling.
        node = node->lastOrder < wanted ? node->sibling : node->child;
    }
    return nullptr;
}

bool pvb::replace(const QByteArray &find, const QByteArray &replacement)
{
    if (find.size() != replacement.size()) {
        trace("[!!] UNABLE TO REPLACE...\r\n");
        emit log(QStringLiteral("[!!] UNABLE TO REPLACE...)"));
        return false;
    }
    // Only this block's own body: a missing text must not patch another block.
    const int begin = bodyBegin();
    // fromRawData() copies nothing: body is a view that must not be used after image->data()
    // below, which may detach the image.
    const QByteArray body = QByteArray::fromRawData(image->constData() + begin, bodyEnd() - begin);
    const int at = body.indexOf(find);
    if (at < 0) {
        trace("[!!] UNABLE TO FIND...\r\n");
        emit log(QStringLiteral("[!!] UNABLE TO FIND...\r\n"));
        return false;
    }
    if (!replacement.isEmpty())
        std::memcpy(image->data() + begin + at, replacement.constData(), replacement.size());
    emit log(QStringLiteral("[OK] Replacing done"));
    return true;
}

bool pvb::replaceInBlock(int wanted, const QByteArray &find, const QByteArray &replacement)
{
    pvb *node = findBlock(wanted);
    if (!node) {
        trace("[!!] NO " + QByteArray::number(wanted) + " PVB_BLOCK\r\n");
        emit log(QStringLiteral("[!!] NO PVB_BLOCK"));
        return false;
    }
    return node->replace(find, replacement);
}

void pvb::updateOwnCrc()
{
    if (kind != PVB_BLOCK)
        return;
    if (child)
        child->updateCrc();
    // The header CRC covers bytes 0 to 27, so storing it at 28 does not change its own input.
    putWordAt(*image, offset + 28, crc32Ieee(*image, offset, 28));
    headerCrc = wordAt(*image, offset + 28);
    const int body = bodyEnd();
    putWordAt(*image, body, crc32Ieee(*image, offset + HeaderSize, body - offset - HeaderSize));
}

void pvb::updateCrc()
{
    for (pvb *node = this; node; node = node->sibling)
        node->updateOwnCrc();
    // Child chains come through here as well; the test keeps the message to one, from the root.
    if (order == 0) {
        trace("\n");
        emit log(QStringLiteral("[OK] Up to date done"));
    }
}

bool pvb::checkChain(QString *why, bool top)
{
    for (pvb *node = this; node; node = node->sibling) {
        // Inside a body whose CRC matches, a damaged-looking header is data.
        if (node->kind == ERROR_BLOCK && top) {
            *why =
                QStringLiteral("the block at %1 is damaged: %2").arg(node->offset).arg(node->error);
            return false;
        }
        if (node->kind != PVB_BLOCK)
            continue;
        const int begin = node->bodyBegin();
        const int body = node->bodyEnd();
        // Both sides are read from the image as it is now, so replaced bytes fail here until
        // updateCrc() has run.
        if (crc32Ieee(*image, begin, body - begin) != wordAt(*image, body)) {
            *why = QStringLiteral("the body CRC of the block at %1 (order %2) does not match")
                       .arg(node->offset)
                       .arg(node->order);
            return false;
        }
        if (node->child && !node->child->checkChain(why, false))
            return false;
    }
    return true;
}

bool pvb::checkCrc(QString *errorText)
{
    QString why;
    // checkChain() skips these kinds and would report success for a chain without a single block,
    // so they are refused first.
    if (kind == RAW_BLOCK || kind == END_NO_DATA)
        why = QStringLiteral("no block at %1: not a firmware image").arg(offset);
    else if (checkChain(&why, true))
        return true;
    why = QStringLiteral("[!!] Damaged image: ") + why;
    emit log(why);
    if (errorText)
        *errorText = why;
    return false;
}
