#include "c_tbitmapstreammanager.h"

#include "c_tbitmapstream.h"
#include "c_tplaceholderjournal.h"

C_TBitmapStreamManager::~C_TBitmapStreamManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBitmapStreamManager::~C_TBitmapStreamManager"));
    for (C_TBitmapStream* stream : qAsConst(m_streams)) {
        stream->Stop();
        delete stream;
    }
    m_streams.clear();
}

C_TBitmapStream* C_TBitmapStreamManager::GetBitmapStream(int kind)
{
    C_TBitmapStream*& stream = m_streams[kind];
    if (!stream) stream = new C_TBitmapStream(kind);
    return stream;
}

void C_TBitmapStreamManager::StopAll()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBitmapStreamManager::StopAll"));
    for (C_TBitmapStream* stream : qAsConst(m_streams)) stream->Stop();
}
