/*
 * Builds a resource typed as an audio stream, without a file.
 */
#include "c_tresourceaudiostream.h"

C_TResourceAudioStream::C_TResourceAudioStream(C_TResourceManager* manager) : C_TResource(manager)
{
    m_type = TAudioStream;
    m_location = 0;
}
