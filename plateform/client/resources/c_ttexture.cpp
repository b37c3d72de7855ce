/*
 * Keeps a holder count and a set of smaller smooth-scaled copies beside a pixmap.
 * BuildReducedCopies makes the copies from the pixels present at that moment, and GetReducedCopy
 * picks one for a drawing scale. Until the first has run, the second returns the full texture.
 */
#include "c_ttexture.h"

#include "tinstancecounters.h"

#include <cmath>

namespace {
const QString kTextureCounterName = QStringLiteral("C_TTexture");
}

C_TTexture::C_TTexture(const QPixmap& pixmap) : QPixmap(pixmap), m_fullPicture(1)
{
    CountInstanceCreated(kTextureCounterName);
}

C_TTexture::C_TTexture(int width, int height) : QPixmap(width, height), m_fullPicture(0)
{
    CountInstanceCreated(kTextureCounterName);
}

C_TTexture::C_TTexture(bool fullPicture) : m_fullPicture(fullPicture ? 1 : 0)
{
    CountInstanceCreated(kTextureCounterName);
}

C_TTexture::~C_TTexture()
{
    for (C_TTexture*& copy : m_reduced) {
        delete copy;
        copy = nullptr;
    }
    CountInstanceDeleted(kTextureCounterName);
}

int C_TTexture::AddRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int C_TTexture::Release()
{
    // acq_rel: the holder that brings the count to zero sees every other holder's use.
    return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

int C_TTexture::GetRefCount() const
{
    return m_refCount.load(std::memory_order_acquire);
}

void C_TTexture::BuildReducedCopies()
{
    m_reducedCopies = 1;
    for (int i = 0; i < kReducedCopies; ++i) {
        // Building again replaces the earlier copies, so pointers obtained from them dangle
        // afterwards.
        delete m_reduced[i];
        const double divisor = 2.0 * i + 2.0;
        // std::round takes halves away from zero.
        const int w = int(std::round(width() / divisor));
        const int h = int(std::round(height() / divisor));
        m_reduced[i] = new C_TTexture(scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

C_TTexture* C_TTexture::GetReducedTexture(int index) const
{
    return index >= 0 && index < kReducedCopies ? m_reduced[index] : nullptr;
}

C_TTexture* C_TTexture::GetReducedCopy(float scale, float& factor)
{
    if (!m_reducedCopies) return this;
    // Smallest copy first, with limits of about 0.107, 0.136, 0.188, 0.30 and 0.75. A scale of
    // 0.25 fails the first three and takes copy 1, factor 0.25.
    for (int i = kReducedCopies - 1; i >= 0; --i) {
        // Single precision, as the drawing scale is.
        const float threshold = 1.0f / (float(2 * i) + 1.333f);
        if (scale <= threshold && m_reduced[i]) {
            factor = 1.0f / float(2 * i + 2);
            return m_reduced[i];
        }
    }
    return this;
}
