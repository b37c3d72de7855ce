#pragma once
#include <QByteArray>
#include <QString>

class QFileDevice;

// The writes and releases of the files the client keeps (the item file, resource bundles,
// the view's files), behind one seam so tests make them fail as a full disk or a file held
// elsewhere would.
class I_TFileStore
{
public:
    virtual ~I_TFileStore() = default;
    // Writes the bytes at the open file's position: false unless every byte went.
    virtual bool Write(QFileDevice& file, const QByteArray& bytes) = 0;
    // Releases the resource bundle registered from path under root: false while it stays held.
    virtual bool ReleaseBundle(const QString& path, const QString& root) = 0;
};
