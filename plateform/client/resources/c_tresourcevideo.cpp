/*
 * Makes a local file resource a video by setting its type once the base is built.
 */
#include "c_tresourcevideo.h"

C_TResourceVideo::C_TResourceVideo(C_TResourceManager* manager, qint32 location) : C_TResourceLocalFile(manager, location)
{
    m_type = TVideoFile;
}
