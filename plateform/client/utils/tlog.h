#pragma once
// Call-site helpers: every log call names its site as "<source path>#<line>" and
// skips logging once the log has been shut down.
#include "c_tlogfile.h"

#define TLOG_STR2_(x) #x
#define TLOG_STR_(x) TLOG_STR2_(x)
#define TLOG_SITE QStringLiteral(__FILE__ "#" TLOG_STR_(__LINE__))

#define TLOG_AT_(method, msg)                                            \
    do {                                                                 \
        if (I_TLog* tlog_ = C_TLogFile::GetInstance()) tlog_->method((msg), TLOG_SITE); \
    } while (0)

#define TLOG1(msg) TLOG_AT_(Log1, msg)
#define TLOG2(msg) TLOG_AT_(Log2, msg)
// The text is composed only when LOG3 is on: it is the level of per-frame lines.
#define TLOG3(msg)                                                                   \
    do {                                                                             \
        C_TLogFile* tlog_ = C_TLogFile::GetInstance();                               \
        if (tlog_ && tlog_->IsLog3Enabled()) tlog_->Log3((msg), TLOG_SITE);          \
    } while (0)
#define TLOG_SIGNIFICANT(msg) TLOG_AT_(LogSignificant, msg)
#define TLOG_WARNING(msg) TLOG_AT_(LogWarning, msg)
#define TLOG_ERROR(msg) TLOG_AT_(LogError, msg)
