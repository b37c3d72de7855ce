#pragma once
#include <QByteArray>
#include <QString>

// Resource bundles arrive from the program folder, from the back end and from developers'
// builds. Before one is registered or put in place of an installed one it is checked here,
// because the resource system maps the file and trusts every offset in it.

// The one rule for a package or theme key joined into a path: no separator, not "." or "..".
// The empty key passes, as a package load accepts it; callers that cannot use it say so.
bool IsPlainBundleKey(const QString& key);

// Whether the file is a resource bundle whose every node, name and data block lies inside it.
bool IsWellFormedBundle(const QString& file);

// The bytes of resource (such as ":/QRCPackage/P1/version.info") in that bundle alone,
// registered for the read under a private root, so that another registered copy of the same
// tree cannot answer for it; read through the file interface, so compressed data comes
// inflated. False for a missing or refused file or a missing resource.
bool ReadBundleResourceAlone(const QString& file, const QString& resource, QByteArray& bytes);

// Whether the bundle, registered alone under a private root, holds versionResource (such as
// ":/QRCPackage/P1/version.info") with a version above 0.0.0. The installed copies stay as
// they are registered.
bool CheckBundleFile(const QString& file, const QString& versionResource);

// Puts bytes in place of target: they go to a new file beside it, which must read back the
// same and pass CheckBundleFile; the old file is released when registered, the new one is
// renamed over it and registered, released and registered again. On failure the new file is
// removed and target stays as it was, registered as it was, with an ERROR line naming it.
// releaseFailed, when given, tells whether the old registration could not be released (the
// new file is in place all the same, but this process may still read the old one).
bool ReplaceBundleFile(const QString& target, const QByteArray& bytes, const QString& versionResource,
                       bool* releaseFailed = nullptr);
// The same with the bytes of a file.
bool CopyBundleFile(const QString& source, const QString& target, const QString& versionResource,
                    bool* releaseFailed = nullptr);

// ReadResourceVersion, then ParseVersion of the text; false (triple unchanged) when nothing
// could be read.
bool ReadResourceVersionNumbers(const QString& bundleFile, const QString& versionResource, quint32& major,
                                quint32& minor, quint32& build);
