#pragma once
#include "c_tresourceimage.h"

#include <QString>

class C_TResourceAtlasPage;

// One image packed into an atlas page: a sub-image whose parent is its page and whose
// rectangle is its place there. It belongs to whoever enters it as a resource and must be
// deleted before its page (the page only lists it).
class C_TResourceAtlasTexture : public C_TResourceImage
{
public:
    C_TResourceAtlasTexture(C_TResourceManager* manager, C_TResourceAtlasPage* page, const QString& name, int width,
                            int height, int x, int y, bool padded);
    ~C_TResourceAtlasTexture() override;

    // The image file's path.
    const QString& GetName() const { return m_name; }
    int GetImageWidth() const { return m_imageWidth; }
    int GetImageHeight() const { return m_imageHeight; }
    // Place of the image in the page; the one-pixel border of a padded image lies around it.
    int GetPageX() const { return m_pageX; }
    int GetPageY() const { return m_pageY; }
    QRect GetPageRect() const { return QRect(m_pageX, m_pageY, m_imageWidth, m_imageHeight); }
    int GetPageNumber() const { return m_pageNumber; }
    // Null once the page is gone.
    C_TResourceAtlasPage* GetPage() const { return m_page; }
    bool IsPadded() const { return m_padded; }

private:
    friend class C_TResourceAtlasPage;
    // The page is going: the texture shows nothing from then on.
    void Detach();

    QString m_name;
    int m_imageWidth;
    int m_imageHeight;
    int m_pageX;
    int m_pageY;
    int m_pageNumber;
    C_TResourceAtlasPage* m_page; // not owned
    bool m_padded;
};
