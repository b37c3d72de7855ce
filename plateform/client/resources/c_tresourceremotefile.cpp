/*
 * Marks the base resource as a file at the remote location.
 */
#include "c_tresourceremotefile.h"

C_TResourceRemoteFile::C_TResourceRemoteFile(C_TResourceManager* manager) : C_TResource(manager)
{
    m_type = TFile;
    m_location = TRemote;
}
