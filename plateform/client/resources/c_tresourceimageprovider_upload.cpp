#include "c_tresourceimageprovider.h"

// The upload scheduler: hands the listed packetizers' packets to the file channel at its
// rate. Nothing is sent from here yet.
void C_TResourceImageProvider::UpdateUpload() {}
