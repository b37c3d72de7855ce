#include "c_tresourceimageprovider.h"

#include "s_taskresourcedata.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"

// Shared files: announcements, downloads and their requests. Nothing is done with them here
// yet; the pictures' transfers do not depend on them.

void C_TResourceImageProvider::Ret_AskFile(const S_TAskResourceData&) {}

void C_TResourceImageProvider::Ret_DeleteResourceData(const S_TDeleteResourceData&) {}

void C_TResourceImageProvider::Ret_AskUploadResourceData(const S_TAskUploadResourceData&) {}

void C_TResourceImageProvider::Ret_NewSharedFileData(const S_TNewResourceData&) {}

void C_TResourceImageProvider::OnSharedFilePacket(quint32, I_TPacketizer*) {}

void C_TResourceImageProvider::OnSharedFileComplete(quint32, I_TPacketizer*, C_TResource*) {}
