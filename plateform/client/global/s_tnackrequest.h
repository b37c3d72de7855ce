#pragma once
#include "s_tmessage.h"

#include <QVector>

// A request to resend media samples (type 135): a source and the sample numbers asked for.
// Hand-written body: a u32 count ahead of the source, and values past the end read as none.
class S_TNackRequest : public S_TMessage
{
public:
    static constexpr quint16 kType = 135;

    S_TNackRequest();

    quint32 GetSize() const override;
    QString ToString() const override;
    // Values are read only when the body holds all 2 × m_samplesSize bytes of them; otherwise
    // the message holds none, so a copy or a rewrite never claims values it lacks.
    int ChildFromByte(const QByteArray& buffer, int offset) override;
    int ChildToByte(QByteArray& buffer) const override;
    void CopyTo(S_TMessage* other) const override;

    // The count written and reported (m_samplesSize) is the number of values held.
    int GetSamplesSize() const { return m_samples.size(); }

    quint32 m_source = 0;
    QVector<quint16> m_samples;
};
