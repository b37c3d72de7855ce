/*
 * Answers capture questions by looking up the screen-share stream afresh on each call, so no
 * stream pointer is held between calls. The id and value are plain state that the lookups don't
 * read.
 */
#include "c_tdllremotecontrol.h"

#include "c_tbitmapstream.h"
#include "c_tbitmapstreammanager.h"
#include "c_tcalltrace.h"
#include "c_thelperlibrary.h"
#include "c_tmain.h"

namespace {
C_TBitmapStream* ScreenShare()
{
    // Either link may be null; the callers then fall back to an empty area or the default scale.
    C_TMain* main = C_TMain::Get();
    C_TBitmapStreamManager* streams = main ? main->GetBitmapStreamManager() : nullptr;
    return streams ? streams->GetBitmapStream(C_TBitmapStream::kScreenShare) : nullptr;
}
}  // namespace

void C_TDllRemoteControl::SetId(int id)
{
    m_id = id;
    m_value = 0;
}

void C_TDllRemoteControl::Reset()
{
    m_id = 0;
    m_value = 0;
}

QRect C_TDllRemoteControl::GetCaptureRect()
{
    C_TBitmapStream* stream = ScreenShare();
    return stream ? stream->GetRect() : QRect();
}

int C_TDllRemoteControl::GetCaptureScale()
{
    C_TBitmapStream* stream = ScreenShare();
    return stream ? stream->GetScale() : C_THelperLibrary::kDefaultScale;
}

void C_TDllRemoteControl::Notify()
{
    TTRACE(QStringLiteral("C_TDllRemoteControl::Notify(%1)").arg(m_id));
}
