/*
 * Registers type 132 and logs the target with up to six significant digits; the constructor stores
 * the initial size.
 */
#include "s_tlimitbpemiter.h"

#include "tmessagefactory.h"

TREGISTER_MESSAGE(132, S_TLimitBPEmiter);

S_TLimitBPEmiter::S_TLimitBPEmiter() : S_TFieldMessage(kType)
{
    m_size = GetSize();
}

QString S_TLimitBPEmiter::ToString() const
{
    return QStringLiteral("LIMIT_BPEMITER m_targetBP(") + QString::number(m_targetBP, 'g', 6) + QStringLiteral(") ");
}
