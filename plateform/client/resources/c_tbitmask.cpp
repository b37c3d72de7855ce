#include "c_tbitmask.h"

#include "c_tcalltrace.h"
#include "tinstancecounters.h"

#include <QPixmap>

C_TBitMask::C_TBitMask(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_wordCount(qMax(0, (((width + 1) / 2) * ((height + 1) / 2)) / 32 + 1))
    , m_bits(new quint32[size_t(m_wordCount)]())
{
    CountInstanceCreated(QStringLiteral("C_TBitMask"));
}

C_TBitMask::~C_TBitMask()
{
    delete[] m_bits;
    CountInstanceDeleted(QStringLiteral("C_TBitMask"));
}

C_TBitMask* C_TBitMask::FromAlphaMask(const QPixmap*)
{
    TSTANDIN(QStringLiteral("C_TBitMask::FromAlphaMask"));
    return nullptr;
}

void C_TBitMask::FromAlphaMask(const QPixmap&, int, int, int, int)
{
    TSTANDIN(QStringLiteral("C_TBitMask::FromAlphaMask"));
}

bool C_TBitMask::Test(int, int) const
{
    TSTANDIN(QStringLiteral("C_TBitMask::Test"));
    return false;
}

int C_TBitMask::AddRef()
{
    return m_refCount.fetch_add(1) + 1;
}

int C_TBitMask::Release()
{
    return m_refCount.fetch_sub(1) - 1;
}

int C_TBitMask::GetRefCount() const
{
    return m_refCount.load();
}
