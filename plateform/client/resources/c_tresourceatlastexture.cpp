#include "c_tresourceatlastexture.h"

#include "c_tresourceatlaspage.h"

C_TResourceAtlasTexture::C_TResourceAtlasTexture(C_TResourceManager* manager, C_TResourceAtlasPage* page,
                                                 const QString& name, int width, int height, int x, int y, bool padded)
    : C_TResourceImage(manager, page), m_name(name), m_imageWidth(width), m_imageHeight(height), m_pageX(x), m_pageY(y),
      m_pageNumber(page->GetPageNumber()), m_page(page), m_padded(padded)
{
    SetRect(x, y, width, height);
}

C_TResourceAtlasTexture::~C_TResourceAtlasTexture()
{
    // A texture deleted before its page leaves the page's list, so that no search finds it.
    if (m_page) m_page->Forget(this);
}

void C_TResourceAtlasTexture::Detach()
{
    m_page = nullptr;
    m_parent = nullptr;
}
