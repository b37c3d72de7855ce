/*
 * Checks resource bundles and puts new ones in place of installed ones. A new bundle must read
 * back as written, keep its whole tree inside the file and yield a version under a private root
 * before its target is touched. Copying from a file leads into replacing with bytes, so both take
 * one path: write, check, release, rename, register. The structural check has to precede each
 * registration made for a test, because the resource system follows the file's offsets as they
 * stand.
 */
#include "tbundleutils.h"

#include "c_tfilestore.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QSet>
#include <QVector>

#include <cstdio>

namespace {

// Four magic bytes, a four-byte version and three four-byte offsets make 20; format version 3 adds
// four bytes of flags, hence 24.
constexpr quint64 kBundleHeaderSize = 20;
constexpr quint64 kBundleHeaderSizeWithFlags = 24;
constexpr quint32 kBundleDirectoryFlag = 0x02;
// Nodes, names and blocks each start with these many bytes before their variable part.
constexpr quint64 kBundleNameHeaderSize = 6;
constexpr quint64 kBundleDataHeaderSize = 4;
// The private root of a bundle under test, so that its paths resolve in it alone.
const char kBundleCheckRoot[] = "/qellan_bundle_check";

quint32 BundleRead4(const uchar* p)
{
    // Most significant byte first, whatever the processor's own order: 00 00 01 02 reads as 258.
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint32 BundleRead2(const uchar* p)
{
    return (quint32(p[0]) << 8) | quint32(p[1]);
}

bool BundleWellFormed(const uchar* b, quint64 size)
{
    // The length is tested first, so the magic bytes and the header fields read below exist.
    if (size < kBundleHeaderSize || b[0] != 'q' || b[1] != 'r' || b[2] != 'e' || b[3] != 's') return false;
    const quint32 version = BundleRead4(b + 4);
    if (version < 1 || version > 3) return false;
    if (version >= 3 && size < kBundleHeaderSizeWithFlags) return false;
    const quint64 tree = BundleRead4(b + 8);
    const quint64 data = BundleRead4(b + 12);
    const quint64 names = BundleRead4(b + 16);
    if (tree >= size || data >= size || names >= size) return false;
    // Version 2 lengthened each node by eight bytes at its end, so the field offsets used below
    // hold for both sizes.
    const quint64 nodeSize = version >= 2 ? 22 : 14;
    // An upper bound taken from the room between the tree and the end of the file: with size 1000,
    // tree at 780 and 22-byte nodes, 220 / 22 gives 10.
    const quint64 nodeCount = (size - tree) / nodeSize;
    if (nodeCount == 0) return false;

    // The sums are 64-bit, so 32-bit offsets cannot wrap round to a small value. A name is stored
    // as two-byte units after its header: "P1" needs 6 + 2 * 2 = 10 bytes.
    auto nameFits = [&](quint64 node) {
        const quint64 at = names + BundleRead4(b + tree + node * nodeSize);
        if (at + kBundleNameHeaderSize > size) return false;
        return at + kBundleNameHeaderSize + quint64(BundleRead2(b + at)) * 2 <= size;
    };
    // Every node is reached once from the root: a child list pointing back is refused.
    QVector<bool> seen(int(qMin<quint64>(nodeCount, quint64(INT_MAX))), false);
    // An explicit list instead of recursion, so a deeply nested tree does not use up the call
    // stack.
    QVector<quint64> pending{0};
    seen[0] = true;
    while (!pending.isEmpty()) {
        const quint64 node = pending.takeLast();
        const uchar* n = b + tree + node * nodeSize;
        // The root's name is not examined; every other node reached must have one that fits.
        if (node != 0 && !nameFits(node)) return false;
        const quint32 flags = BundleRead2(n + 4);
        if (flags & kBundleDirectoryFlag) {
            const quint64 count = BundleRead4(n + 6);
            const quint64 first = BundleRead4(n + 10);
            // Written as a subtraction after testing first: with 10 nodes, first 8 and count 3
            // fail because 3 exceeds 10 - 8.
            if (first > nodeCount || count > nodeCount - first) return false;
            for (quint64 child = first; child < first + count; ++child) {
                if (seen[int(child)]) return false;
                seen[int(child)] = true;
                pending.append(child);
            }
        } else {
            const quint64 at = data + BundleRead4(n + 10);
            // The first test makes sure that the block's length field can be read, the second that
            // the bytes it announces are there too.
            if (at + kBundleDataHeaderSize > size || at + kBundleDataHeaderSize + BundleRead4(b + at) > size) return false;
        }
    }
    return true;
}

bool BundleWriteWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The flush hands buffered bytes to the system now, so a full disk shows up in the result
    // rather than at the close.
    const bool written = C_TFileStore::Get()->Write(file, bytes) && file.flush();
    file.close();
    // The error state is read after the close, which may itself have failed.
    return written && file.error() == QFileDevice::NoError;
}

bool BundleReadsBack(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Sizes are compared first, so a file of another length is refused without being read.
    return file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes;
}

}  // namespace

bool IsPlainBundleKey(const QString& key)
{
    // Only the whole key is compared with the dot names: "a..b" passes, ".." and "a/b" do not.
    return key != QLatin1String(".") && key != QLatin1String("..") && !key.contains(QLatin1Char('/')) &&
           !key.contains(QLatin1Char('\\'));
}

bool IsWellFormedBundle(const QString& file)
{
    QFile bundle(file);
    if (!bundle.open(QIODevice::ReadOnly)) return false;
    const qint64 size = bundle.size();
    // Also keeps an empty file away from the mapping below.
    if (size < qint64(kBundleHeaderSize)) return false;
    // Mapped rather than read: a bundle of tens of megabytes is checked by its tree and
    // block headers alone.
    const uchar* bytes = bundle.map(0, size);
    if (!bytes) return false;
    const bool wellFormed = BundleWellFormed(bytes, quint64(size));
    bundle.unmap(const_cast<uchar*>(bytes));
    return wellFormed;
}

bool ReadBundleResourceAlone(const QString& file, const QString& resource, QByteArray& bytes)
{
    // Must come before the registration, which would map the file and use its offsets.
    if (!IsWellFormedBundle(file)) return false;
    const QString root = QLatin1String(kBundleCheckRoot);
    if (!QResource::registerResource(file, root)) return false;
    // ":/QRCPackage/P1/version.info" becomes ":/qellan_bundle_check/QRCPackage/P1/version.info".
    QString relative = resource;
    if (relative.startsWith(QLatin1Char(':'))) relative.remove(0, 1);
    if (!relative.startsWith(QLatin1Char('/'))) relative.prepend(QLatin1Char('/'));
    QFile alone(QLatin1Char(':') + root + relative);
    const bool found = alone.open(QIODevice::ReadOnly);
    // bytes is assigned only when the resource opened; otherwise the caller's value stays.
    if (found) bytes = alone.readAll();
    alone.close();
    // Takes the same file and root as the registration. It runs whether or not the resource was
    // found, after the read has copied the bytes out.
    QResource::unregisterResource(file, root);
    return found;
}

bool CheckBundleFile(const QString& file, const QString& versionResource)
{
    QByteArray bytes;
    if (!ReadBundleResourceAlone(file, versionResource, bytes)) return false;
    quint32 major = 0, minor = 0, build = 0;
    ParseVersion(QString::fromLocal8Bit(bytes).trimmed(), major, minor, build);
    // One number above zero is enough: 0.0.1 passes, while a text that leaves all three at 0 is
    // refused.
    return major != 0 || minor != 0 || build != 0;
}

bool ReplaceBundleFile(const QString& target, const QByteArray& bytes, const QString& versionResource,
                       bool* releaseFailed)
{
    if (releaseFailed) *releaseFailed = false;
    // Not ending in ".dat": no folder listing takes it for a bundle while it is checked.
    const QString fresh = target + QStringLiteral(".new");
    // Clears away a file left by an earlier, interrupted replacement.
    QFile::remove(fresh);
    if (!BundleWriteWhole(fresh, bytes)) {
        QFile::remove(fresh);
        TLOG_ERROR(QStringLiteral("ReplaceBundleFile() > cannot write ") + fresh + QStringLiteral(", ") + target +
                   QStringLiteral(" stays"));
        return false;
    }
    // Both checks run while the installed file is still registered, so a refusal here leaves it
    // undisturbed.
    if (!BundleReadsBack(fresh, bytes) || !CheckBundleFile(fresh, versionResource)) {
        QFile::remove(fresh);
        TLOG_ERROR(QStringLiteral("ReplaceBundleFile() > the new ") + target + QStringLiteral(" is no bundle holding ") +
                   versionResource + QStringLiteral(", the installed file stays"));
        return false;
    }
    // Remembered before the release, because the failure branch below restores the registration
    // only if there was one.
    const bool wasRegistered = IsResourceFileRegistered(target);
    if (wasRegistered && !UnregisterResourceFile(target) && releaseFailed) *releaseFailed = true;
    // rename() replaces a file that is open or mapped; the old mapping keeps its own bytes.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        // The target was not replaced, so registering it again brings back the old contents.
        QFile::remove(fresh);
        if (wasRegistered) RegisterResourceFile(target);
        TLOG_ERROR(QStringLiteral("ReplaceBundleFile() > cannot put the new file in place of ") + target +
                   QStringLiteral(", the installed file stays"));
        return false;
    }
    RegisterResourceFile(target);
    UnregisterResourceFile(target);
    RegisterResourceFile(target);
    return true;
}

bool CopyBundleFile(const QString& source, const QString& target, const QString& versionResource,
                    bool* releaseFailed)
{
    // Cleared here as well, since an unreadable source returns before ReplaceBundleFile could
    // clear it.
    if (releaseFailed) *releaseFailed = false;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("CopyBundleFile() > cannot read ") + source + QStringLiteral(", ") + target +
                   QStringLiteral(" stays"));
        return false;
    }
    return ReplaceBundleFile(target, file.readAll(), versionResource, releaseFailed);
}

bool ReadResourceVersionNumbers(const QString& bundleFile, const QString& versionResource, quint32& major,
                                quint32& minor, quint32& build)
{
    QString version;
    // Returning before the parse is what leaves the caller's three numbers unchanged.
    if (!ReadResourceVersion(bundleFile, versionResource, version)) return false;
    ParseVersion(version, major, minor, build);
    return true;
}
