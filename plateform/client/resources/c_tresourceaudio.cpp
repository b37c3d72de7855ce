/*
 * Builds a local file resource whose type is set to audio.
 */
#include "c_tresourceaudio.h"

C_TResourceAudio::C_TResourceAudio(C_TResourceManager* manager, qint32 location) : C_TResourceLocalFile(manager, location)
{
    m_type = TAudioFile;
}
