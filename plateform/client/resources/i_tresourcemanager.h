#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QtGlobal>

class C_TResource;
class I_ResourceContentProvider;

// The table's resources as the controller, the items and the scripts see them. It stays
// apart from the synchronised-item manager, which C_TResourceManager also is.
class I_TResourceManager
{
public:
    virtual ~I_TResourceManager() = default;

    // ---- slots the controller calls through this interface
    // Reads the resource file of a save folder; false when it cannot.
    virtual bool Load(const QString& folder) = 0;
    // Settles the removed resources; with flush, frees the textures nobody holds.
    virtual void ProcessPendingItems(bool flush = false) = 0;

    // ---- the resource operations
    // The providers, the system fonts and the two placeholders, before each package load;
    // always true.
    virtual bool InitSystemResources() = 0;
    // A new resource by kind and location; a and b are flags, c and d numbers (their use
    // depends on the kind). A name makes a named local resource, none a shared one. 0 on
    // failure.
    virtual quint32 CreateResource(qint32 kind, qint32 location, const QString& path, const QString& name, bool a,
                                   bool b, qint32 c, qint32 d) = 0;
    virtual quint32 CreateSharedFile(const QString& path) = 0;
    virtual quint32 CreateSharedImageFromFiles(const QString& base, qint32 format, bool flag) = 0;
    // The same name always maps to the same local picture, refreshed.
    virtual quint32 CreateLocalResourceFromImage(const QImage& image, const QString& name) = 0;
    virtual quint32 CreateSharedImageFromImage(const QImage& image, bool flag) = 0;
    virtual quint32 CreateSubResource(C_TResource* resource, int x, int y, int width, int height, const QString& name,
                                      int border1, int border2, int border3, int border4) = 0;
    virtual quint32 CreateColoredResource(C_TResource* resource, const QString& name, const QColor& color,
                                          bool overlay) = 0;
    virtual quint32 CreateQRCodeResource(const QString& text, int size) = 0;
    // True when the id existed.
    virtual bool DeleteResource(quint32 id) = 0;
    // The resource, or a placeholder (1 for a missing system id, 2 for a shared picture
    // without its preview), or null.
    virtual C_TResource* GetResource(quint32 id) = 0;
    virtual bool HasResource(quint32 id) const = 0;
    virtual C_TResource* GetResourceByName(const QString& name) const = 0;
    // Ascending.
    virtual QList<quint32> GetResourceIDs() const = 0;
    virtual int GetResourceCount() const = 0;
    // Asks every shared picture for its full data; false while one still holds its preview.
    virtual bool RequestFullResolution() = 0;
    virtual qint32 GetType(quint32 id) const = 0;
    virtual qint32 GetLocation(quint32 id) const = 0;
    virtual void SetPackagePath(const QString& path) = 0;
    // Appends the dump of one resource, or of all (id 0).
    virtual void Dump(quint32 id, QString& text) const = 0;
    // Kinds 1 and 6: the image provider; 5: video streams; 7: image streams; else null.
    virtual I_ResourceContentProvider* GetProvider(int kind) const = 0;
    // The manager's non-recursive mutex, which media threads take around stream updates.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual QString GetPackagePath() const = 0;
    virtual QString GetLibrariesPath() const = 0;
    virtual QString GetThemePath() const = 0;
};
