#pragma once
#include <QList>
#include <QString>

class C_TResourceManager;
class C_TResourceAtlasPage;
class C_TResourceAtlasTexture;

// Packs small pictures into shared 4096 × 4096 pages. The pages are the atlas's; the textures
// it hands out belong to the caller, who deletes them before the atlas is cleared.
// GUI thread only: the pages are pixmaps.
class C_TResourceAtlas
{
public:
    explicit C_TResourceAtlas(C_TResourceManager* manager);
    ~C_TResourceAtlas();
    C_TResourceAtlas(const C_TResourceAtlas&) = delete;
    C_TResourceAtlas& operator=(const C_TResourceAtlas&) = delete;

    // The texture of the picture file at `path` on a page of the given levels flag, placed
    // there now or found from an earlier call (then `alreadyThere` is true). None for an empty
    // path, a missing or unreadable file, or a picture too big for an empty page; in the last
    // case the page made for it stays.
    C_TResourceAtlasTexture* GetAtlasTexture(const QString& path, bool levels, bool mask, int roundness,
                                             bool& alreadyThere);
    // Exact, case-sensitive comparison over every page.
    C_TResourceAtlasTexture* FindTexture(const QString& name) const;
    // Deletes every page; numbering starts at 0 again.
    void Clear();

    const QList<C_TResourceAtlasPage*>& GetPages() const { return m_pages; }

private:
    C_TResourceAtlasPage* AppendPage(bool levels);

    C_TResourceManager* m_manager; // not owned
    QList<C_TResourceAtlasPage*> m_pages; // owned, in creation order
    int m_nextPageNumber = 0;
};
