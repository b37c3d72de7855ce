#pragma once
// Shared by the chat tests: the time zone, the chat line as cJSON prints it, file access.
#include "c_tmain.h"
#include "c_ttempfoldertest.h"
#include "c_tpathmanager.h"
#include "c_trecordingadmingui.h"
#include "c_ttestclock.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <time.h>

namespace ChatTest {
// +05:30: every step from UTC to local time shows.
inline void UseKolkataTime()
{
    qputenv("TZ", "Asia/Kolkata");
    tzset();
}

// Milliseconds since the epoch of a UTC date-time.
inline qint64 UtcMs(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch();
}

inline QDateTime Utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime::fromMSecsSinceEpoch(UtcMs(y, mo, d, h, mi, s), Qt::UTC);
}

// A chat line object as the history files hold it.
inline QByteArray Object(const QString& time, const QString& msg, const QString& uid, const QString& zone = "ff",
                         const QString& type = "0")
{
    return ("{\n\t\"time\":\t\"" + time + "\",\n\t\"zone\":\t\"" + zone + "\",\n\t\"msg\":\t\"" + msg +
            "\",\n\t\"uid\":\t\"" + uid + "\",\n\t\"type\":\t\"" + type + "\"\n}")
        .toUtf8();
}

// The controller of a chat test: Kolkata time, the clock at 2026-12-16 04:30:00 UTC.
inline C_TMain* StartController(C_TTestClock& clock)
{
    UseKolkataTime();
    clock.SetWallMs(UtcMs(2026, 12, 16, 4, 30, 0));
    C_TMain* main = C_TMain::Create();
    main->Init();
    return main;
}

// The core messages of these codes the window got, as "code value text", in order.
inline QStringList CoreMessages(const C_TRecordingAdminGUI& gui, std::initializer_list<int> codes)
{
    QStringList out;
    for (const auto& call : gui.m_calls)
        if (call.operation == "MessageFromCore" && std::find(codes.begin(), codes.end(), call.code) != codes.end())
            out << QStringLiteral("%1 %2 %3").arg(call.code).arg(call.value).arg(call.text);
    return out;
}

inline QString SaveFolder()
{
    return C_TPathManager::GetInstance()->GetSaveFolder();
}

inline QString MonthFile(int year, int month, quint64 contact)
{
    return SaveFolder() + QStringLiteral("%1/%2/chat_%3.txt").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(contact, 0, 16);
}

inline QByteArray Read(const QString& path)
{
    return TestSupport::ReadFile(path);
}

// True once the file holds the bytes.
inline bool Write(const QString& path, const QByteArray& bytes)
{
    TestSupport::WriteFile(path, bytes);
    return TestSupport::ReadFile(path) == bytes;
}
}  // namespace ChatTest
