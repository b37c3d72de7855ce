/*
 * Checks how JSON configuration text becomes the s_TBEConf records kept by C_TNoluBE. ApplyBEConf
 * with false updates the user record; with true it rebuilds the room record from the user record
 * and then applies the keys in the text. GetBEConf picks the record in force by whether C_TMain
 * says the user is in a table. Two tables of key, field and default drive both the default checks
 * and the check of the keys. Log lines pile up until they are taken, so a test that compares them
 * exactly has to drain older ones first.
 */
#include "c_tmain.h"
#include "c_tnolube.h"
#include "s_tbeconf.h"
#include "testsupport.h"
#include "tloglevellines.h"
#include "tcontrollerreset.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// One integer setting. The pointer to member names a field without tying it to an object, so one
// row can read a fresh record, the user record or the room record through conf.*row.field.
struct S_IntRow
{
    const char* key;
    qint32 s_TBEConf::*field;
    qint32 byDefault;
};

// A field missing from this table is covered neither by the default check nor by the key check.
// The order matters only within one run of EveryKeyOverwritesItsField, which numbers the rows as
// it walks them.
const S_IntRow kIntRows[] = {
    {"image_quality", &s_TBEConf::m_imageQuality, -2},
    {"screen_sharing_quality", &s_TBEConf::m_screenSharingQuality, -2},
    {"webcam_width", &s_TBEConf::m_webcamWidth, -1},
    {"webcam_height", &s_TBEConf::m_webcamHeight, -1},
    {"audio_min_bitrate", &s_TBEConf::m_audioMinBitrate, -1},
    {"audio_max_bitrate", &s_TBEConf::m_audioMaxBitrate, -1},
    {"audio_bitrate", &s_TBEConf::m_audioBitrate, -1},
    {"webcam_min_bitrate", &s_TBEConf::m_webcamMinBitrate, -1},
    {"webcam_max_bitrate", &s_TBEConf::m_webcamMaxBitrate, -1},
    {"video_hd_min_bitrate", &s_TBEConf::m_videoHDMinBitrate, -1},
    {"video_hd_max_bitrate", &s_TBEConf::m_videoHDMaxBitrate, -1},
    {"video_hd_bitrate", &s_TBEConf::m_videoHDBitrate, -1},
    {"webcam_bitrate", &s_TBEConf::m_webcamBitrate, -1},
    {"webcam_fps", &s_TBEConf::m_webcamFps, -1},
    {"webcam_rtt_stop", &s_TBEConf::m_webcamRttStop, 1500},
    {"webcam_rtt_restart", &s_TBEConf::m_webcamRttRestart, 500},
    {"udp_max_loss_up", &s_TBEConf::m_udpMaxLossUp, 15},
    {"tcp_rtt_start_drop", &s_TBEConf::m_tcpRttStartDrop, 2500},
    {"tcp_rtt_stop", &s_TBEConf::m_tcpRttStop, 3000},
    {"tcp_stop_duration_ms", &s_TBEConf::m_tcpStopDurationMs, 500},
    {"tcp_reset_period_ms", &s_TBEConf::m_tcpResetPeriodMs, 5000},
    {"max_video_widget", &s_TBEConf::m_maxVideoWidget, 4},
    {"home_refresh_change_1", &s_TBEConf::m_homeRefreshChange1, 600000},
    {"home_refresh_change_2", &s_TBEConf::m_homeRefreshChange2, 3600000},
    {"home_refresh_delay_1", &s_TBEConf::m_homeRefreshDelay1, 20000},
    {"home_refresh_delay_2", &s_TBEConf::m_homeRefreshDelay2, 180000},
    {"home_refresh_delay_3", &s_TBEConf::m_homeRefreshDelay3, 600000},
    {"rtt_file_very_good", &s_TBEConf::m_rttFileVeryGood, 80},
    {"rtt_file_low", &s_TBEConf::m_rttFileLow, 1000},
    {"rtt_file_max", &s_TBEConf::m_rttFileMax, 2000},
    {"file_min_bitrate", &s_TBEConf::m_fileMinBitrate, -1},
    {"file_max_bitrate", &s_TBEConf::m_fileMaxBitrate, -1},
};

// Flags have their own row type because a pointer to a bool member cannot be stored as a pointer
// to a qint32 member.
struct S_FlagRow
{
    const char* key;
    bool s_TBEConf::*field;
    bool byDefault;
};

// log_info is the one flag that starts as true, so tests derive the value they send from byDefault
// and do not assume false.
const S_FlagRow kFlagRows[] = {
    {"flip_webcam_dedock_180", &s_TBEConf::m_flipWebcamDedock180, false},
    {"log_info", &s_TBEConf::m_logInfo, true},
    {"disable_webcams", &s_TBEConf::m_disableWebcams, false},
    {"disable_vad", &s_TBEConf::m_disableVad, false},
};

// "LEVEL text" of each pending log line.
QStringList BeConfLogged()
{
    return TestLogLines::TakeLevelAndText();
}

// Compares a whole record with the two tables. The document format is text and fits neither table,
// so it is checked by itself. The key is printed on a mismatch because the loops would otherwise
// not tell which field failed.
void ExpectDefaults(const s_TBEConf& conf)
{
    EXPECT_TRUE(conf.m_documentFormat.isEmpty());
    for (const S_IntRow& row : kIntRows) EXPECT_EQ(conf.*row.field, row.byDefault) << row.key;
    for (const S_FlagRow& row : kFlagRows) EXPECT_EQ(conf.*row.field, row.byDefault) << row.key;
}
}  // namespace

// Starts the controller for each test and ends it afterwards. The two pointers are borrowed: the
// fixture does not delete them.
class S_TBEConfTest : public ::testing::Test
{
protected:
    S_TBEConfTest() { TestSupport::MarkHome(); }
    ~S_TBEConfTest() override { TestSupport::EndController(); }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        // The backend is fetched, not created, so it has to exist once C_TMain has been
        // initialised. If it does not, the ASSERT fails SetUp and GoogleTest skips the test body,
        // which would otherwise use a null pointer.
        m_be = C_TNoluBE::Get();
        ASSERT_NE(m_be, nullptr);
        // Drops the lines logged during start-up, because the tests compare the complete list of
        // pending lines.
        TestSupport::TakeLogLines();
    }

    C_TMain* m_main = nullptr;
    C_TNoluBE* m_be = nullptr;
};

TEST_F(S_TBEConfTest, RecordsStartWithTheirDefaults)
{
    ExpectDefaults(s_TBEConf());
    ExpectDefaults(m_be->GetUserBEConf());
    ExpectDefaults(m_be->GetRoomBEConf());
    ExpectDefaults(m_be->GetBEConf());
}

TEST_F(S_TBEConfTest, EveryKeyOverwritesItsField)
{
    // The text key comes first without a comma, so each row added after it can simply begin with
    // one.
    QString json = QStringLiteral("{\"document_format\":\"png\"");
    int value = 10;
    // The 32 rows get 10 to 41 in table order. Each value is unique, so two swapped keys are
    // caught, and none equals the default of its own row, so a key that was ignored is caught too.
    for (const S_IntRow& row : kIntRows) json += QStringLiteral(",\"%1\":%2").arg(row.key).arg(value++);
    // Each flag is sent the opposite of its default: 0 for log_info and 7 for the others, which
    // also shows that any nonzero number, not just 1, counts as true.
    for (const S_FlagRow& row : kFlagRows) json += QStringLiteral(",\"%1\":%2").arg(row.key).arg(row.byDefault ? 0 : 7);
    json += QLatin1Char('}');
    m_be->ApplyBEConf(json, false);

    const s_TBEConf conf = m_be->GetUserBEConf();
    EXPECT_EQ(conf.m_documentFormat, "png");
    // The counter restarts at 10 and must walk the rows in the same order as when the text was
    // built.
    value = 10;
    for (const S_IntRow& row : kIntRows) EXPECT_EQ(conf.*row.field, value++) << row.key;
    for (const S_FlagRow& row : kFlagRows) EXPECT_EQ(conf.*row.field, !row.byDefault) << row.key;
    ExpectDefaults(m_be->GetRoomBEConf());
    EXPECT_EQ(BeConfLogged(), QStringList{"LOG1 C_TNoluBE::ApplyBEConf() > Conf user > " + json});
}

// Flags go through the same integer reading as numbers and are true when the result is not 0, so
// "yes" reads as 0 and then false, and -1 is true. Fractions are cut, 12.7 to 12. Text outside the
// 32-bit range gives 0, not the nearest limit. A null keeps the default, while an object gives 0.
// Keys inside a nested object are not looked up.
TEST_F(S_TBEConfTest, ValuesAreReadAsIntegers)
{
    const struct
    {
        const char* json;
        qint32 fps;
        bool disableWebcams;
        bool logInfo;
    } cases[] = {
        {R"({})", -1, false, true},
        {R"({"webcam_fps":"25","disable_webcams":"1","log_info":"0"})", 25, true, false},
        {R"({"webcam_fps":"abc","disable_webcams":"yes","log_info":"no"})", 0, false, false},
        {R"({"webcam_fps":12.7,"disable_webcams":true,"log_info":false})", 12, true, false},
        {R"({"webcam_fps":-3,"disable_webcams":-1,"log_info":2})", -3, true, true},
        {R"({"webcam_fps":null,"disable_webcams":null,"log_info":null})", -1, false, true},
        {R"({"webcam_fps":"99999999999","disable_webcams":0})", 0, false, true},
        {R"({"webcam_fps":{"x":1}})", 0, false, true},
        {R"({"conf":{"webcam_fps":9}})", -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new backend per case brings the defaults back. ApplyBEConf leaves absent keys alone,
        // so without this the null case would still show the -3 of the case before it. The pointer
        // has to be renewed with it.
        C_TNoluBE::Destroy();
        m_be = C_TNoluBE::Create();
        m_be->ApplyBEConf(QString::fromUtf8(c.json), false);
        const s_TBEConf conf = m_be->GetUserBEConf();
        EXPECT_EQ(conf.m_webcamFps, c.fps);
        EXPECT_EQ(conf.m_disableWebcams, c.disableWebcams);
        EXPECT_EQ(conf.m_logInfo, c.logInfo);
    }
}

TEST_F(S_TBEConfTest, RoomRecordStartsFromTheUserRecordAndIsEffectiveOnlyInATable)
{
    m_be->ApplyBEConf(QStringLiteral(R"({"webcam_fps":20,"max_video_widget":6})"), false);
    m_be->ApplyBEConf(QStringLiteral(R"({"webcam_fps":15})"), true);
    EXPECT_EQ(BeConfLogged(), QStringList({"LOG1 C_TNoluBE::ApplyBEConf() > Conf user > {\"webcam_fps\":20,\"max_video_widget\":6}",
                                     "LOG1 C_TNoluBE::ApplyBEConf() > Conf room > {\"webcam_fps\":15}"}));
    EXPECT_EQ(m_be->GetRoomBEConf().m_webcamFps, 15);
    // The room text does not mention this key, so the 6 comes from the user record it was built
    // on.
    EXPECT_EQ(m_be->GetRoomBEConf().m_maxVideoWidget, 6);
    EXPECT_EQ(m_be->GetUserBEConf().m_webcamFps, 20);

    EXPECT_EQ(m_be->GetBEConf().m_webcamFps, 20);
    // Entering or leaving a table changes which record GetBEConf returns. The stored records
    // themselves stay as they are, so the user value 20 is back after leaving.
    m_main->SetInTable(true);
    EXPECT_EQ(m_be->GetBEConf().m_webcamFps, 15);
    EXPECT_EQ(m_be->GetBEConf().m_maxVideoWidget, 6);
    m_main->SetInTable(false);
    EXPECT_EQ(m_be->GetBEConf().m_webcamFps, 20);

    // A later room configuration is rebuilt from the user record, not from the last room.
    m_be->ApplyBEConf(QStringLiteral(R"({"audio_bitrate":64})"), true);
    EXPECT_EQ(m_be->GetRoomBEConf().m_webcamFps, 20);
    EXPECT_EQ(m_be->GetRoomBEConf().m_audioBitrate, 64);
    // A user configuration leaves the room record as it is.
    m_be->ApplyBEConf(QStringLiteral(R"({"audio_bitrate":32})"), false);
    EXPECT_EQ(m_be->GetRoomBEConf().m_audioBitrate, 64);
}

// A failed parse must be noticed before the room record is rebuilt. If the user record were copied
// first, the room value would turn from 15 into 20 although the text was rejected.
TEST_F(S_TBEConfTest, TextThatIsNotJsonChangesNothingAfterItsLogLine)
{
    m_be->ApplyBEConf(QStringLiteral(R"({"webcam_fps":20})"), false);
    m_be->ApplyBEConf(QStringLiteral(R"({"webcam_fps":15})"), true);
    BeConfLogged();
    // The last text is both unfinished and 10000 levels deep, so the parser has to turn it down
    // without running out of stack.
    const QString bad[] = {QStringLiteral("not json"), QString(), QStringLiteral("{\"webcam_fps\":"),
                           QString(10000, QLatin1Char('[')) };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.left(20).toStdString());
        // The log cuts very long lines: compare the start of the 10000-deep nesting only.
        const auto expectLine = [&text](const QString& prefix) {
            const QStringList lines = BeConfLogged();
            // ASSERT leaves only this lambda, not the test. It keeps first() from being called on
            // an empty list.
            ASSERT_EQ(lines.size(), 1);
            if (text.size() < 200)
                EXPECT_EQ(lines.first(), prefix + text);
            else
                EXPECT_TRUE(lines.first().startsWith(prefix + text.left(100)));
        };
        m_be->ApplyBEConf(text, true);
        expectLine(QStringLiteral("LOG1 C_TNoluBE::ApplyBEConf() > Conf room > "));
        m_be->ApplyBEConf(text, false);
        expectLine(QStringLiteral("LOG1 C_TNoluBE::ApplyBEConf() > Conf user > "));
        EXPECT_EQ(m_be->GetRoomBEConf().m_webcamFps, 15);
        EXPECT_EQ(m_be->GetUserBEConf().m_webcamFps, 20);
    }
}
