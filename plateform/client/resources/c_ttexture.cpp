#include "c_ttexture.h"

#include "c_tcalltrace.h"
#include "tinstancecounters.h"

C_TTexture::C_TTexture(const QPixmap& pixmap) : QPixmap(pixmap), m_fullPicture(1)
{
    CountInstanceCreated(QStringLiteral("C_TTexture"));
}

C_TTexture::C_TTexture(int width, int height) : QPixmap(width, height), m_fullPicture(0)
{
    CountInstanceCreated(QStringLiteral("C_TTexture"));
}

C_TTexture::C_TTexture(bool fullPicture) : m_fullPicture(fullPicture ? 1 : 0)
{
    CountInstanceCreated(QStringLiteral("C_TTexture"));
}

C_TTexture::~C_TTexture()
{
    for (C_TTexture* copy : m_reduced) delete copy;
    CountInstanceDeleted(QStringLiteral("C_TTexture"));
}

int C_TTexture::AddRef()
{
    return m_refCount.fetch_add(1) + 1;
}

int C_TTexture::Release()
{
    return m_refCount.fetch_sub(1) - 1;
}

int C_TTexture::GetRefCount() const
{
    return m_refCount.load();
}

void C_TTexture::BuildReducedCopies()
{
    TSTANDIN(QStringLiteral("C_TTexture::BuildReducedCopies"));
}

C_TTexture* C_TTexture::GetReducedTexture(int index) const
{
    return index >= 0 && index < kReducedCopies ? m_reduced[index] : nullptr;
}

C_TTexture* C_TTexture::GetReducedCopy(float, float&)
{
    TSTANDIN(QStringLiteral("C_TTexture::GetReducedCopy"));
    return this;
}
