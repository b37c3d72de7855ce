#include "webrtc_log.h"

#include "c_tlogfile.h"

void Webrtc_Log::OnLogMessage(const std::string& message)
{
    // Invalid UTF-8 decodes with replacement characters.
    if (C_TLogFile* log = C_TLogFile::GetInstance()) log->LogWebrtc(QString::fromUtf8(message.data(), int(message.size())));
}
