/*
 * Builds a stream resource of the video type; all behaviour comes from the base.
 */
#include "c_tresourcevideostream.h"

C_TResourceVideoStream::C_TResourceVideoStream(C_TResourceManager* manager) : C_TResourceStream(manager, TVideoStream) {}
