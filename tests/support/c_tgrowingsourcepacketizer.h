#pragma once
// A shared file's sender whose source reports a new size at every check, as a file still
// being written does.
#include "c_tresourcepacketizer.h"

class C_TGrowingSourcePacketizer : public C_TResourcePacketizer
{
public:
    C_TGrowingSourcePacketizer(quint32 resID, quint32 type, const QString& path) : C_TResourcePacketizer(resID, type, path) {}

    int SizeReads() const { return m_reads; }

protected:
    qint64 SourceSize() const override { return C_TResourcePacketizer::SourceSize() + ++m_reads; }

private:
    mutable int m_reads = 0;
};
