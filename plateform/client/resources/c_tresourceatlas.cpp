/*
 * Finds or makes room for picture files on shared pages. GetAtlasTexture first looks the path up
 * on the existing pages, then reads the picture's size, picks a starting page by fit score and
 * tries pages from there, adding a new one when none takes the picture.
 */
#include "c_tresourceatlas.h"

#include "c_tresourceatlaspage.h"
#include "c_tresourceatlastexture.h"
#include "tguithread.h"
#include "tlog.h"

#include <QFileInfo>
#include <QImageReader>

C_TResourceAtlas::C_TResourceAtlas(C_TResourceManager* manager) : m_manager(manager) {}

C_TResourceAtlas::~C_TResourceAtlas()
{
    Clear();
}

C_TResourceAtlasPage* C_TResourceAtlas::AppendPage(bool levels)
{
    auto* page = new C_TResourceAtlasPage(m_manager, m_nextPageNumber++);
    page->SetLevels(levels);
    m_pages.append(page);
    return page;
}

C_TResourceAtlasTexture* C_TResourceAtlas::GetAtlasTexture(const QString& path, bool levels, bool mask, int roundness,
                                                           bool& alreadyThere)
{
    TASSERT_GUI_THREAD();
    alreadyThere = false;
    if (path.isEmpty() || !QFileInfo(path).isFile()) return nullptr;
    // The path alone is the key: a known texture comes back as first made, whatever levels, mask
    // or roundness are passed now.
    if (C_TResourceAtlasTexture* known = FindTexture(path))
    {
        alreadyThere = true;
        return known;
    }
    const QSize size = QImageReader(path).size();
    if (!size.isValid())
    {
        TLOG_ERROR(QStringLiteral("C_TResourceAtlas::GetAtlasTexture() cannot read image ") + path);
        return nullptr;
    }
    if (m_pages.isEmpty()) AppendPage(levels);

    // Start at the page whose hole fits the slot best; without one, at the first page.
    const QSize slot = C_TResourceAtlasPage::GetSlotSize(size);
    int start = 0, bestScore = -1;
    for (int i = 0; i < m_pages.size(); ++i)
    {
        if (m_pages[i]->GetLevels() != levels) continue;
        // Lower is better and -1 means no hole fits. A 34 x 34 slot scores 1 x 67 = 67 in a 34 x
        // 100 hole but 7 x 7 = 49 in a 40 x 40 one, which wins.
        const int score = m_pages[i]->GetFitScore(slot);
        if (score >= 0 && (bestScore < 0 || score < bestScore))
        {
            bestScore = score;
            start = i;
        }
    }
    // Scores cover holes only, so without a fitting hole each matching page is still tried for
    // room in its rows.
    for (int i = start; i < m_pages.size(); ++i)
    {
        if (m_pages[i]->GetLevels() != levels) continue;
        if (C_TResourceAtlasTexture* texture = m_pages[i]->AddImageFile(path, mask, roundness)) return texture;
    }
    return AppendPage(levels)->AddImageFile(path, mask, roundness);
}

C_TResourceAtlasTexture* C_TResourceAtlas::FindTexture(const QString& name) const
{
    for (C_TResourceAtlasPage* page : m_pages)
        if (C_TResourceAtlasTexture* texture = page->FindTexture(name)) return texture;
    return nullptr;
}

void C_TResourceAtlas::Clear()
{
    TASSERT_GUI_THREAD();
    qDeleteAll(m_pages);
    m_pages.clear();
    m_nextPageNumber = 0;
}
