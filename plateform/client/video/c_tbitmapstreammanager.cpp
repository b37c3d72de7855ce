/*
 * Creates bitmap streams on demand, one per kind, and keeps them in a map that StopAll and the
 * destructor walk.
 */
#include "c_tbitmapstreammanager.h"

#include "c_tbitmapstream.h"
#include "c_tcalltrace.h"

C_TBitmapStreamManager::~C_TBitmapStreamManager()
{
    TSTANDIN(QStringLiteral("C_TBitmapStreamManager::~C_TBitmapStreamManager"));
    for (C_TBitmapStream* stream : qAsConst(m_streams)) {
        // Stop is called here because the stream's own destructor does not call it.
        stream->Stop();
        delete stream;
    }
    m_streams.clear();
}

C_TBitmapStream* C_TBitmapStreamManager::GetBitmapStream(int kind)
{
    if (kind != C_TBitmapStream::kScreenShare && kind != C_TBitmapStream::kModule) return nullptr;
    // operator[] adds a null entry for a new kind, and the reference lets the next line fill it in
    // place; StopAll calls through the entries without a null check.
    C_TBitmapStream*& stream = m_streams[kind];
    if (!stream) stream = new C_TBitmapStream(kind);
    return stream;
}

void C_TBitmapStreamManager::StopAll()
{
    TSTANDIN(QStringLiteral("C_TBitmapStreamManager::StopAll"));
    for (C_TBitmapStream* stream : qAsConst(m_streams)) stream->Stop();
}
