#include "s_tlimitbpemiter.h"

#include "tmessagefactory.h"
#include "tprotocolfields.h"

TREGISTER_MESSAGE(132, S_TLimitBPEmiter);

S_TLimitBPEmiter::S_TLimitBPEmiter() : S_TMessage(kType)
{
    m_size = kHeaderSize + kBodySize;
}

QString S_TLimitBPEmiter::ToString() const
{
    return QStringLiteral("LIMIT_BPEMITER m_targetBP(") + QString::number(m_targetBP, 'g', 6) + QStringLiteral(") ");
}

int S_TLimitBPEmiter::ChildFromByte(const QByteArray& buffer, int offset)
{
    S_TFieldReader r(buffer, offset);
    r.Double(m_targetBP);
    return r.Result();
}

int S_TLimitBPEmiter::ChildToByte(QByteArray& buffer) const
{
    S_TFieldWriter w(buffer, int(kHeaderSize));
    w.Double(m_targetBP);
    return w.Result();
}

void S_TLimitBPEmiter::CopyTo(S_TMessage* other) const
{
    if (S_TLimitBPEmiter* copy = dynamic_cast<S_TLimitBPEmiter*>(other)) copy->m_targetBP = m_targetBP;
}
