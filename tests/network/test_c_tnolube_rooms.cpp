// The back-end client's room, session, meeting and catalogue requests against the fake back
// end: what they send, what they read into the client, the cached pictures, the answers of
// a wrong shape, and a seeded random walk through the readers.
#include "c_tbackendclientfixture.h"
#include "tbackendlog.h"
#include "c_tbackendpeer.h"
#include "c_tconffile.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_trecordingadmingui.h"
#include "c_troom.h"
#include "c_ttestclock.h"
#include "tapihostpool.h"
#include "testsupport.h"
#include "tloglevellines.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
using Tree = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Sorted, so a request's keys can be compared with a literal list; the lists in the tests have to
// be written in alphabetical order for the same reason.
QStringList Keys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// The path is joined without a separator, so the folder has to end with its own slash. The key is
// the cache's own key, such as "User#1a2b", not a file name.
QString CacheFile(const QString& key)
{
    return C_TMirelCache::GetCacheFolder() + C_TMirelCache::KeyToFileName(key);
}

// A file that cannot be opened and an empty file both give an empty array. A test that has to tell
// them apart also needs QFile::exists().
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A random JSON value of bounded depth, biased towards the keys the readers look for.
cJSON* RandomValue(QRandomGenerator& random, int depth)
{
    // The same small set of names is used at every level, so a "rooms" may hold a number or sit
    // inside a "token". A name can be drawn twice for one object: cJSON keeps both members and a
    // lookup finds the first.
    static const char* const kKeys[] = {
        "id",        "name",        "rooms",       "room",       "room_user_list", "user_key",   "avatar_sha",
        "webcam_sha", "catalog",    "packages",    "package_key", "code",          "token",      "session",
        "key",       "logical",     "ip_address",  "port",       "r_conf",         "log_info",   "webcam_fps",
        "tags",      "meetings",    "kind",        "guests",     "contact",        "description", "x"};
    // The root has depth 0. From depth 4 on only picks 0 to 3 are possible, all of them leaves, so
    // containers stop at depth 3 and the recursion ends. Above that an object has two chances in
    // seven and an array one.
    const int pick = int(random.bounded(depth > 3 ? 4 : 7));
    switch (pick) {
    case 0: return cJSON_CreateNull();
    // The upper bound is exclusive. The range goes below 0 and above 65535, so a reader that takes
    // the number as a 16-bit port also meets values that do not fit.
    case 1: return cJSON_CreateNumber(double(random.bounded(-70000, 70000)));
    case 2: return cJSON_CreateBool(random.bounded(2) == 1);
    case 3: {
        // Texts that look like other kinds: numbers, empty containers, an object written as a
        // string, and UTF-8 beyond ASCII. A reader that parses a string member as JSON gets both
        // parsable and broken input.
        static const char* const kTexts[] = {"", "1", "0", "[]", "{}", "80@443", "ab12", "not json",
                                             "{\"webcam_fps\":3}", "127.0.0.1", "\xc3\xa9t\xc3\xa9"};
        return cJSON_CreateString(kTexts[random.bounded(int(std::size(kTexts)))]);
    }
    case 4:
    case 5: {
        cJSON* object = cJSON_CreateObject();
        const int members = int(random.bounded(6));
        // Adding hands the new value over to the object and copies the key, so the caller frees
        // the root alone and the whole tree goes with it.
        for (int i = 0; i < members; ++i)
            cJSON_AddItemToObject(object, kKeys[random.bounded(int(std::size(kKeys)))], RandomValue(random, depth + 1));
        return object;
    }
    default: {
        cJSON* array = cJSON_CreateArray();
        const int elements = int(random.bounded(5));
        // Zero to four elements, so empty arrays occur as well.
        for (int i = 0; i < elements; ++i) cJSON_AddItemToArray(array, RandomValue(random, depth + 1));
        return array;
    }
    }
}

QString Print(const cJSON* tree)
{
    // The buffer comes from cJSON's allocator and has to go back through cJSON_free(); the QString
    // already holds its own copy by then.
    char* printed = cJSON_PrintUnformatted(tree);
    const QString text = QString::fromUtf8(printed);
    cJSON_free(printed);
    return text;
}

// The cache folder's entries with a digest of their bytes, then the client configuration as
// saved and as held: what a failed answer must leave alone.
QStringList StoredState(C_TMain* main)
{
    // One flat list of text lines, so two snapshots compare with a single == and a difference
    // shows which file or key changed.
    QStringList state;
    const QDir cache(C_TMirelCache::GetCacheFolder());
    // Listed by name, so the order does not depend on the file system. Hidden files and subfolders
    // count too; a subfolder cannot be read as a file and shows by its name with the digest of no
    // bytes.
    for (const QFileInfo& entry : cache.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        state << entry.fileName() + "=" +
                     QCryptographicHash::hash(ReadFile(entry.filePath()), QCryptographicHash::Sha1).toHex();
    C_TConfFile& conf = main->GetClientConf();
    // The saved file and the values in memory are recorded apart: a value that was changed but not
    // yet saved shows in the "held" lines while the digest stays the same.
    state << "saved=" + QCryptographicHash::hash(ReadFile(conf.GetPath()), QCryptographicHash::Sha1).toHex();
    for (const QString& key : conf.GetKeys()) state << "held " + key + "=" + conf.Value(key);
    return state;
}

// The ERROR lines logged since the last call, as "ERROR text".
QStringList TakeErrorLines()
{
    QStringList errors;
    // Taking empties the recorder for all levels, so the lines of other levels are gone after this
    // call too.
    for (const QString& line : TestLogLines::TakeLevelAndText())
        if (line.startsWith(QLatin1String("ERROR "))) errors << line;
    return errors;
}

bool SameConf(const s_TBEConf& a, const s_TBEConf& b)
{
    // Only these six members are compared. A member added to the configuration goes unnoticed by
    // the random walk until it is added here as well.
    return a.m_webcamFps == b.m_webcamFps && a.m_maxVideoWidget == b.m_maxVideoWidget &&
           a.m_logInfo == b.m_logInfo && a.m_documentFormat == b.m_documentFormat &&
           a.m_disableWebcams == b.m_disableWebcams && a.m_imageQuality == b.m_imageQuality;
}
}  // namespace

// The client under test, the fake back end and the main object come from the fixture as m_be,
// m_peer and m_main. A test sets up the peer's world or scripts single answers, calls the client,
// then checks the result, the recorded requests and the client's state.
class C_TNoluBERoomsTest : public C_TBackEndClientFixture
{
protected:
    QStringList LoggedEntries() const
    {
        // The entries come in the order they were logged; the tests read last() as the entry of
        // the call just made.
        return TestSupport::BackEndLogTexts();
    }

    // The body of the only request of the endpoint.
    QJsonObject OnlyBody(const QString& endpoint)
    {
        // The peer's record grows over the whole test, so this has to be called before a second
        // request goes to the same endpoint.
        const QList<QJsonObject> requests = m_peer.Requests(endpoint);
        // An EXPECT because a function that returns a value cannot use ASSERT. With no request the
        // empty object below makes the caller's comparison fail, instead of first() being called
        // on an empty list.
        EXPECT_EQ(requests.size(), 1) << endpoint.toStdString();
        return requests.isEmpty() ? QJsonObject() : requests.first().value("json").toObject();
    }
};

TEST_F(C_TNoluBERoomsTest, ListRoomsReadsTheRoomsAndCachesThePictures)
{
    ASSERT_EQ(m_be->ListRooms(), 0);
    EXPECT_EQ(OnlyBody("rooms/list"), (QJsonObject{{"auth_token", "tok-1"}, {"product", "Qellan"}}));
    const QList<s_TRoomInfo> rooms = m_be->GetRooms();
    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ(rooms.size(), 3);
    EXPECT_EQ(rooms[0].m_roomId, "7");
    EXPECT_EQ(rooms[0].m_name, "Room 7");
    EXPECT_EQ(rooms[0].m_logoSha, "s7");
    EXPECT_TRUE(rooms[0].m_rightRoomOwner);
    EXPECT_EQ(rooms[0].m_catalogs, QStringList{"NoluFree"});
    ASSERT_EQ(rooms[0].m_users.size(), 1);
    EXPECT_EQ(rooms[0].m_users[0].m_nickname, "ann");

    // The avatar of the room's user, fetched for that room and cached under its stamp.
    const QList<QJsonObject> avatars = m_peer.Requests("rooms/getuseravatar");
    ASSERT_EQ(avatars.size(), 1);
    // The key "1a2b" goes out as a number padded to 16 hexadecimal digits, while the room's own id
    // goes as plain text.
    EXPECT_EQ(avatars[0].value("json").toObject().value("user_code").toString(), "0000000000001a2b");
    EXPECT_EQ(avatars[0].value("json").toObject().value("room_id").toString(), "7");
    const QString avatarFile = CacheFile("User#1a2b");
    // The file name is the key's bytes in hexadecimal: "User" is 55 73 65 72, "#" is 23 and "1a2b"
    // is 31 61 32 62.
    EXPECT_TRUE(avatarFile.endsWith("/557365722331613262")) << avatarFile.toStdString();
    EXPECT_FALSE(ReadFile(avatarFile).isEmpty());
    EXPECT_EQ(C_TMirelCache::GetInstance()->GetUserVersion(0x1a2b), "av1");
    EXPECT_FALSE(rooms[0].m_users[0].m_pictureFile.isEmpty());

    // Unchanged stamps: no picture request the second time.
    ASSERT_EQ(m_be->ListRooms(), 0);
    // The record is cumulative: still one avatar request against two list requests shows that the
    // second call did reach the back end and skipped the picture alone.
    EXPECT_EQ(m_peer.Requests("rooms/getuseravatar").size(), 1);
    EXPECT_EQ(m_peer.Requests("rooms/list").size(), 2);
}

TEST_F(C_TNoluBERoomsTest, ReadersDuringThePictureFetchSeeTheWholePreviousList)
{
    // With no avatars in the world the first listing finds no picture to keep, so the second one
    // has to ask for it again and can be stopped there. Setting one key leaves the rest of the
    // world alone: the three rooms are still there.
    ASSERT_TRUE(m_peer.SetWorld({{"avatars", QJsonObject{}}}));
    ASSERT_EQ(m_be->ListRooms(), 0);
    ASSERT_EQ(m_be->GetRooms().size(), 3);
    ASSERT_TRUE(m_peer.SetWorld({{"avatars", QJsonObject{{"1a2b", QJsonObject{{"png", QJsonArray{1, 2, 3}}}}}}}));
    // The avatar answer is held back until Release(), which keeps the second ListRooms() waiting
    // halfway through its work.
    ASSERT_TRUE(m_peer.Script("rooms/getuseravatar", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}})));
    // Stays -1 when the poll never catches the held request, so the check at the end fails then
    // instead of passing unnoticed.
    int seen = -1;
    // Polls from inside the requests' waits until the avatar request is held.
    QTimer poll;
    // Runs on the event loop that turns inside ListRooms(). It captures locals by reference, which
    // holds because the timer is declared after them and is destroyed first.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Acts once, and only while exactly one request is held; a tick before or after that
        // moment does nothing.
        if (seen >= 0 || m_peer.Stalled() != 1) return;
        // Read before the release, while the new list is still being completed. Three means the
        // old list in full, not an empty or half-filled one.
        seen = m_be->GetRooms().size();
        // Without this the avatar request would stay held and ListRooms() could not go on to its
        // end.
        m_peer.Release();
    });
    poll.start(20);
    ASSERT_EQ(m_be->ListRooms(), 0);
    poll.stop();
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(m_be->GetRooms().size(), 3);
}

TEST_F(C_TNoluBERoomsTest, PicturesInATableAndPicturesThatDoNotDecode)
{
    // Starts from the peer's present world and replaces only the users of the first room, so the
    // other rooms keep their data.
    const QJsonObject world = m_peer.Control("GET", "/world");
    QJsonArray rooms = world.value("rooms").toArray();
    QJsonObject room = rooms[0].toObject();
    // The first user has both stamps, with a new one for the avatar. The second has a key that is
    // no hexadecimal number and an empty webcam stamp.
    room["users"] = QJsonArray{QJsonObject{{"user_key", "1a2b"}, {"nickname", "ann"}, {"avatar_sha", "av2"},
                                           {"webcam_sha", "wc1"}},
                               QJsonObject{{"user_key", "zz"}, {"nickname", "odd"}, {"avatar_sha", "av3"},
                                           {"webcam_sha", ""}}};
    rooms[0] = room;
    // The avatar of 1a2b is answered with text in place of an image. User 0 gets an entry too,
    // because that is the number "zz" turns into.
    ASSERT_TRUE(m_peer.SetWorld({{"rooms", rooms},
                                 {"webcams", QJsonObject{{"1a2b", QJsonObject{{"png", QJsonArray{1, 2, 3}}}}}},
                                 {"avatars", QJsonObject{{"1a2b", QJsonObject{{"text", "not a picture"}}},
                                                         {"0", QJsonObject{{"png", QJsonArray{9, 9, 9}}}}}}}));
    // The flag is on for this one call and put back straight after, so the checks below run
    // outside a table.
    m_main->SetInTable(true);
    ASSERT_EQ(m_be->ListRooms(), 0);
    m_main->SetInTable(false);

    // In a table the webcam picture is fetched too, and the avatar through the user path.
    EXPECT_EQ(m_peer.Requests("users/webcam/0000000000001a2b").size(), 1);
    EXPECT_EQ(C_TMirelCache::GetInstance()->GetWebcamVersion(0x1a2b), "wc1");
    // Outside a table the same picture is asked for at rooms/getuseravatar with the room's id in
    // the body; here the user's number is part of the path.
    EXPECT_EQ(m_peer.Requests("users/avatar/0000000000001a2b").size(), 1);
    // The avatar bytes are no picture: nothing is stored under the new stamp.
    EXPECT_EQ(C_TMirelCache::GetInstance()->GetUserVersion(0x1a2b), "");
    EXPECT_FALSE(QFile::exists(CacheFile("User#1a2b")));
    // A key that is not hexadecimal reads as user 0.
    EXPECT_EQ(m_peer.Requests("users/avatar/0000000000000000").size(), 1);
    // Only the request uses the number 0; the user's entry keeps the key as it was received.
    EXPECT_EQ(m_be->GetRooms()[0].m_users[1].m_userKey, "zz");
}

TEST_F(C_TNoluBERoomsTest, DomainRoomsAndMeetingLists)
{
    ASSERT_EQ(m_be->ListDomainRooms(), 0);
    const QList<s_TRoomInfo> publics = m_be->GetDomainRooms();
    ASSERT_EQ(publics.size(), 1);
    EXPECT_EQ(publics[0].m_name, "Public 1");
    EXPECT_EQ(publics[0].m_description, "Open room");
    EXPECT_EQ(publics[0].m_logoSha, "p1");
    EXPECT_EQ(publics[0].m_packageKey, "P1");
    EXPECT_EQ(publics[0].m_tags, QStringList{"open"});
    EXPECT_EQ(publics[0].m_catalogs, QStringList{"NoluFree"});
    // The text kept beside the parsed list is itself valid JSON with the same single room.
    EXPECT_EQ(QJsonDocument::fromJson(m_be->GetDomainText().toUtf8()).array().size(), 1);
    EXPECT_TRUE(m_be->GetDomainText().contains('\n'));  // formatted

    // Only the first meeting has both a code and the package key asked for. The second lacks the
    // code and the third belongs to P2, so a list of one shows that both are left out.
    ASSERT_TRUE(m_peer.SetWorld({{"meetings", QJsonArray{QJsonObject{{"id", "1"}, {"code", "M1"}, {"package_key", "P1"}},
                                                         QJsonObject{{"id", "2"}, {"code", ""}, {"package_key", "P1"}},
                                                         QJsonObject{{"id", "3"}, {"code", "M3"}, {"package_key", "P2"}}}}}));
    ASSERT_EQ(m_be->ListMeetings("P1"), 0);
    const QList<s_TRoomInfo> meetings = m_be->GetActiveMeetings();
    ASSERT_EQ(meetings.size(), 1);  // the one without a code is left out
    EXPECT_EQ(meetings[0].m_meetingCode, "M1");
    EXPECT_EQ(meetings[0].m_packageKey, "P1");

    s_TRoomInfo info;
    ASSERT_EQ(m_be->RoomInfo("8", info), 0);
    EXPECT_EQ(info.m_name, "Room 8");
    // An id the back end does not know gives 202 and also writes the ERROR line checked next.
    EXPECT_EQ(m_be->RoomInfo("99", info), 202);
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "<ERROR> C_TNoluBE::RoomInfo() Invalid Room Info"));
    // Without a token the device's credential goes.
    m_be->SetAuthToken(QString());
    m_be->SetDeviceToken(QStringLiteral("dev-1"));
    m_be->RoomInfo("8", info);
    // The key set shows that device_token takes the place of auth_token instead of being sent
    // beside it.
    EXPECT_EQ(Keys(m_peer.Requests("rooms/get").last().value("json").toObject()), QStringList({"device_token", "id"}));
}

TEST_F(C_TNoluBERoomsTest, RoomLogos)
{
    QByteArray bytes;
    EXPECT_EQ(m_be->GetRoomLogo("7", bytes), 0);
    // The first bytes of the PNG signature: the raw image arrives, not a text or JSON wrapping.
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    EXPECT_EQ(OnlyBody("rooms/getroomlogo"), (QJsonObject{{"auth_token", "tok-1"}, {"id", "7"}}));
    // The HTTP code unmapped.
    EXPECT_EQ(m_be->GetRoomPdfLogo("7", bytes), 404);  // the room has no PDF logo
    // The two steps are used up in order, one per call. A 200 with an empty body counts as no logo
    // and gives 404, while the 500 comes through as it is.
    ASSERT_TRUE(m_peer.Script("rooms/getroomlogo", C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"text", ""}},
                                                          QJsonObject{{"status", 500}, {"text", "down"}}})));
    EXPECT_EQ(m_be->GetRoomLogo("7", bytes), 404);
    EXPECT_EQ(m_be->GetRoomLogo("7", bytes), 500);
    // The array held the PNG from the first call, so a failed request also has to clear what the
    // caller passed in.
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(C_TNoluBERoomsTest, JoinsSendTheirKeysAndFillTheSession)
{
    // Neither a list of allowed ports nor a forced port is set, so the session is expected to hold
    // the ports 9100 and 9105 as such.
    m_be->SetAllowedPorts({});
    m_be->SetForcedServerPort(0);
    QString packageKey;
    QString roomName;
    qint32 roomKind = -1;
    QString sessionKey;
    ASSERT_EQ(m_be->JoinRoom("7", "", "", packageKey, roomName, roomKind, sessionKey), 0);
    const QJsonObject body = OnlyBody("rooms/join");
    // An empty password and an empty package key are left out of the body altogether, not sent as
    // empty strings.
    EXPECT_EQ(Keys(body), QStringList({"auth_token", "device_uuid", "protocol", "room_id"}));
    EXPECT_EQ(body.value("room_id").toString(), "7");
    EXPECT_EQ(body.value("protocol").toString(), "5.2");
    // Exactly 32 lowercase hexadecimal digits, without dashes or braces. The next check ties the
    // value to the stored DeviceUID, so it is not a fresh id for each join.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(body.value("device_uuid").toString()).hasMatch());
    EXPECT_EQ(body.value("device_uuid").toString(), m_main->GetConfString("DeviceUID"));
    EXPECT_EQ(roomName, "Room 7");
    EXPECT_EQ(sessionKey, "sk-7");
    EXPECT_FALSE(m_be->GetSessionToken().isEmpty());
    EXPECT_EQ(m_be->GetJoinedRoomId(), "7");
    EXPECT_EQ(m_be->GetSessionCryptKey(), "crypt-7");
    const s_TSessionInfo session = m_be->GetSessionInfo();
    EXPECT_EQ(session.m_logicalHost, "127.0.0.1");
    EXPECT_EQ(session.m_logicalPorts, QList<quint16>{9100});
    EXPECT_EQ(session.m_contactPorts, QList<quint16>{9105});
    EXPECT_EQ(LoggedEntries().last(), "ROOM/JOIN=Room 7");

    // A password and a package key are added.
    ASSERT_EQ(m_be->JoinRoom("8", "pw", "PK"), 0);
    EXPECT_EQ(Keys(m_peer.Requests("rooms/join").last().value("json").toObject()),
              QStringList({"auth_token", "device_uuid", "package_key", "password", "protocol", "room_id"}));

    // The code and the link joins do not name the joined room.
    m_be->ClearSession();
    // A marker that no join would set by itself: if it is still there after a join by code or by
    // link, that join did not touch the joined room.
    m_be->SetJoinedRoomId("x");
    // An empty code fails. The caller gets the client's own result 202, while the log entry
    // carries the HTTP code 404.
    ASSERT_EQ(m_be->JoinRoomByCode("", "", packageKey, roomName, roomKind, sessionKey), 202);
    EXPECT_EQ(LoggedEntries().last(), "ROOM/JOIN_BY_CODE_FAILED= err 404");
    QString link;
    // The link join needs a link the back end knows, so one is made first, for room 9 and with an
    // end one minute ahead.
    ASSERT_EQ(m_be->CreateRoomLink("9", "hello", QDateTime::currentDateTimeUtc(), true,
                                   QDateTime::currentDateTimeUtc().addSecs(60), link),
              0);
    ASSERT_EQ(m_be->JoinRoomByLink(link, "", packageKey, roomName, roomKind, sessionKey), 0);
    EXPECT_EQ(roomName, "Room 9");
    EXPECT_EQ(m_be->GetJoinedRoomId(), "x");
    EXPECT_EQ(LoggedEntries().last(), "ROOM/JOIN_BY_LINK=Room 9");
    EXPECT_EQ(Keys(OnlyBody("rooms/linkjoin")), QStringList({"auth_token", "device_uuid", "link", "protocol"}));
}

TEST_F(C_TNoluBERoomsTest, JoinFailuresMapThroughTheJoinTable)
{
    // Each row gives the scripted answer, the client's result and the whole log entry. A 200
    // without a usable token is handled as 422, so both such rows give 208. The room's name is in
    // the entry only when the answer carried one.
    const struct
    {
        QJsonObject step;
        int result;
        const char* entry;
    } cases[] = {
        {QJsonObject{{"status", 200}, {"json", QJsonObject{{"token", ""}, {"room", QJsonObject{{"name", "Room 7"}}}}}},
         208, "ROOM/JOIN_FAILED=Room 7 err 422"},
        {QJsonObject{{"status", 200}, {"text", "<html>"}}, 208, "ROOM/JOIN_FAILED= err 422"},
        {QJsonObject{{"status", 405}, {"json", QJsonObject{}}}, 103, "ROOM/JOIN_FAILED= err 405"},
        {QJsonObject{{"status", 410}, {"json", QJsonObject{}}}, 206, "ROOM/JOIN_FAILED= err 410"},
        {QJsonObject{{"status", 411}, {"json", QJsonObject{}}}, 208, "ROOM/JOIN_FAILED= err 411"},
        {QJsonObject{{"status", 504}, {"json", QJsonObject{}}}, 203, "ROOM/JOIN_FAILED= err 504"},
        {QJsonObject{{"status", 506}, {"json", QJsonObject{}}}, 205, "ROOM/JOIN_FAILED= err 506"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Drops what the row before left behind, so the empty joined room id checked below belongs
        // to this row's failure.
        m_be->ClearSession();
        ASSERT_TRUE(m_peer.Script("rooms/join", C_TBackendPeer::Steps({c.step})));
        EXPECT_EQ(m_be->JoinRoom("7", "", ""), c.result);
        EXPECT_EQ(LoggedEntries().last(), c.entry);
        EXPECT_TRUE(m_be->GetJoinedRoomId().isEmpty());
    }
    // The failure entries reach the back end too.
    QStringList values;
    // The log requests are waited for, as they may arrive after the join has returned; one is
    // expected for each of the seven rows.
    for (const QJsonObject& log : m_peer.WaitForRequests("logs", int(std::size(cases))))
        values << log.value("json").toObject().value("log").toObject().value("value").toString();
    // The back end receives the part after the "=" as the value: "ROOM/JOIN_FAILED=Room 7 err 422"
    // arrives as "Room 7 err 422".
    EXPECT_TRUE(values.contains("Room 7 err 422")) << values.join('|').toStdString();
}

TEST_F(C_TNoluBERoomsTest, MeetingsAndLinks)
{
    // A code too long or texts that differ: nothing is sent.
    EXPECT_EQ(m_be->CreateMeeting(QString(255, 'c'), "P1", QDateTime::currentDateTime(), 10, "a", "a"), 201);
    EXPECT_EQ(m_be->CreateMeeting("", "P1", QDateTime::currentDateTime(), 10, "a", "b"), 104);
    // The peer's record is empty for all endpoints, so both refusals happened before any request
    // was made.
    EXPECT_TRUE(m_peer.Record().isEmpty());

    // Given in local time and sent unchanged in local time, with dots in the date and padded
    // seconds: "2026.12.16 14:30:05". The room links below use UTC and dashes instead.
    const QDateTime start(QDate(2026, 12, 16), QTime(14, 30, 5), Qt::LocalTime);
    // The duration is 2 to the power 30 and has to arrive as the plain decimal text "1073741824",
    // with no exponent or rounding.
    ASSERT_EQ(m_be->CreateMeeting(QString(254, 'c'), "CONTACT", start, 1073741824u, "t", "t"), 0);
    const QJsonObject body = OnlyBody("meetings");
    EXPECT_EQ(body, (QJsonObject{{"auth_token", "tok-1"},
                                 {"meeting", QJsonObject{{"package_key", "CONTACT"},
                                                         {"code", QString(254, 'c')},
                                                         {"start_on", "2026.12.16 14:30:05"},
                                                         {"duration", "1073741824"},
                                                         {"is_private", "true"}}}}));
    // The code given by the caller becomes the joined room's id, and with the package key
    // "CONTACT" it is the contact room as well.
    EXPECT_EQ(m_be->GetJoinedRoomId(), QString(254, 'c'));
    EXPECT_EQ(m_be->GetContactRoom(), QString(254, 'c'));
    ASSERT_EQ(m_be->GetCreatedMeetings().size(), 1);
    EXPECT_EQ(m_be->GetCreatedMeetings()[0].m_meetingCode, QString(254, 'c'));
    EXPECT_FALSE(m_be->GetCreatedMeetings()[0].m_name.isEmpty());
    EXPECT_EQ(LoggedEntries().last(), "CREATE_MEETING_PACKAGE=CONTACT");

    // No code: the key is left out; a refusal logs its entry and gives 200.
    ASSERT_TRUE(m_peer.Script("meetings", C_TBackendPeer::Steps({QJsonObject{{"status", 500}, {"text", "no"}}})));
    // The 200 is the client's own result for a meeting that could not be made; the HTTP code
    // behind it is 500.
    EXPECT_EQ(m_be->CreateMeeting("", "P2", start, 5, "", ""), 200);
    EXPECT_FALSE(m_peer.Requests("meetings").last().value("json").toObject().value("meeting").toObject().contains("code"));
    EXPECT_EQ(LoggedEntries().last(), "CREATE_MEETING_FAILED=P2");
    // Still the one from before: a refused meeting is not added to the list.
    EXPECT_EQ(m_be->GetCreatedMeetings().size(), 1);

    ASSERT_EQ(m_be->GetMeetingInfo("1"), 0);
    EXPECT_EQ(m_be->GetMeetingPackageKey(), "P1");
    EXPECT_EQ(m_be->GetNumberOfGuests(), 2);
    // An unknown meeting and a failing back end stay apart for the caller: 202 here, 666 below.
    EXPECT_EQ(m_be->GetMeetingInfo("nope"), 202);
    ASSERT_TRUE(
        m_peer.Script("meetings/*/prepare", C_TBackendPeer::Steps({QJsonObject{{"status", 500}, {"text", "x"}}})));
    EXPECT_EQ(m_be->GetMeetingInfo("1"), 666);

    const QDateTime begin = QDateTime(QDate(2026, 12, 16), QTime(10, 0, 0), Qt::UTC);
    const QDateTime end = QDateTime(QDate(2026, 12, 16), QTime(11, 15, 30), Qt::UTC);
    QString link;
    // With the flag set the begin time is ignored and the body says "NOW"; the end time is still
    // sent.
    ASSERT_EQ(m_be->CreateRoomLink("7", "note", begin, true, end, link), 0);
    EXPECT_TRUE(link.startsWith("https://127.0.0.1/link/"));
    // The same two moments, now expressed in local time. The begin still has to arrive as
    // 10:00:00, so the client converts to UTC and the result does not depend on the machine's time
    // zone.
    ASSERT_EQ(m_be->CreateRoomLink("7", "note", begin.toLocalTime(), false, end.toLocalTime(), link), 0);
    const QList<QJsonObject> links = m_peer.Requests("rooms/linkcreate");
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].value("json").toObject(), (QJsonObject{{"auth_token", "tok-1"}, {"room_id", "7"},
                                                              {"comment", "note"}, {"begin", "NOW"},
                                                              {"end", "2026-12-16 11:15:30"}}));
    EXPECT_EQ(links[1].value("json").toObject().value("begin").toString(), "2026-12-16 10:00:00");
    ASSERT_TRUE(m_peer.Script("rooms/linkcreate",
                              C_TBackendPeer::Steps({QJsonObject{{"status", 422}, {"json", QJsonObject{}}}})));
    EXPECT_EQ(m_be->CreateRoomLink("7", "note", begin, true, end, link), 108);
}

TEST_F(C_TNoluBERoomsTest, BanishUserNamesTheRoomAndTheDevice)
{
    ASSERT_NE(m_main->GetRoom(), nullptr);
    // BanishUser() takes no arguments: it reads the room from the main object's current room,
    // where the id is a number, and sends it as the text "7".
    m_main->GetRoom()->SetRoomId(7);
    EXPECT_EQ(m_be->BanishUser(), 0);
    const QJsonObject body = OnlyBody("users/banish");
    EXPECT_EQ(Keys(body), QStringList({"auth_token", "device_uuid", "room_id"}));
    EXPECT_EQ(body.value("room_id").toString(), "7");
    EXPECT_EQ(body.value("device_uuid").toString(), m_be->GetDeviceUID());
    // The HTTP code, unmapped.
    ASSERT_TRUE(m_peer.Script("users/banish", C_TBackendPeer::Steps({QJsonObject{{"status", 500}, {"text", "x"}}})));
    EXPECT_EQ(m_be->BanishUser(), 500);
}

TEST_F(C_TNoluBERoomsTest, Catalogues)
{
    const QJsonObject p1{{"id", "1"}, {"package_key", "P1"}, {"name", "One"}, {"description", "d1"},
                         {"desc_package_version", "1.0"}, {"description_resource_url", "/files/P1.rcc"}};
    const QJsonObject p2{{"id", "2"}, {"package_key", "P2"}, {"name", "Two"}};
    const QJsonObject noId{{"package_key", "P9"}, {"name", "None"}};
    // P1 is in both catalogues, and A has a package without an id. Two packages in the result
    // therefore mean that P1 was merged and P9 dropped.
    ASSERT_TRUE(m_peer.SetWorld({{"catalogs", QJsonObject{{"A", QJsonArray{p1, noId}}, {"B", QJsonArray{p1, p2}}}}}));
    ASSERT_EQ(m_be->ListCatalogs({"A", "B"}), 0);
    QList<s_TCatalogPackage> all = m_be->GetAllPackages();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].m_packageKey, "P1");
    EXPECT_EQ(all[0].m_name, "One");
    EXPECT_EQ(all[0].m_description, "d1");
    EXPECT_EQ(all[0].m_descPackageVersion, "1.0");
    EXPECT_EQ(all[0].m_descriptionResourceUrl, "/files/P1.rcc");
    EXPECT_EQ(all[1].m_packageKey, "P2");
    // Listing catalogues fills the list of all packages and leaves the user's own list alone.
    EXPECT_TRUE(m_be->GetOwnPackages().isEmpty());
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "<ERROR> C_TNoluBE::ListCatalog : invalid package"));

    // A failing catalogue does not stop the others; the lists start empty each time.
    ASSERT_TRUE(m_peer.Script("catalogs/A", C_TBackendPeer::Steps({QJsonObject{{"status", 200},
                                                               {"json", QJsonObject{{"catalog", QJsonObject{{"packages", QJsonObject{}}}}}}}})));
    // B comes last and succeeds, yet the result is 666: a later success does not hide an earlier
    // failure.
    EXPECT_EQ(m_be->ListCatalogs({"A", "missing", "B"}), 666);
    all = m_be->GetAllPackages();
    // Both packages now come from B alone. Had the lists not been emptied or the loop not gone on,
    // the count or the request check below would tell.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(m_peer.Requests("catalogs/B").size(), 2);
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "<ERROR> C_TNoluBE::ListCatalog : invalid json array"));
}

// One row per malformed answer and endpoint family.
TEST_F(C_TNoluBERoomsTest, AnswersOfTheWrongShape)
{
    // Well-formed JSON, 10000 arrays deep, far beyond cJSON's default nesting limit of 1000: it is
    // refused for its depth and not for its syntax.
    const QString deep = QString("[").repeated(10000) + QString("]").repeated(10000);
    struct S_Row
    {
        const char* name;
        const char* endpoint;
        QJsonObject step;
        // The calls capture by reference, so the variables they fill are declared before the table
        // and outlive it.
        std::function<int()> run;
        int result;
        const char* line;  // an ERROR line the row must write, or null
    };
    QByteArray bytes;
    s_TRoomInfo info;
    // The readers differ on purpose of these rows: rooms/list gives 0 for any unreadable answer,
    // while most others give 666. The mixed case of "CATALOG" and "Packages" shows that these
    // names are found whatever their case, as the row expects the complaint about the array, not a
    // plain refusal.
    const QList<S_Row> rows = {
        {"rooms/list not JSON", "rooms/list", QJsonObject{{"status", 200}, {"text", "<html>"}},
         [&] { return m_be->ListRooms(); }, 0, nullptr},
        {"rooms/list rooms not an array", "rooms/list",
         QJsonObject{{"status", 200}, {"json", QJsonObject{{"rooms", QJsonObject{}}}}}, [&] { return m_be->ListRooms(); },
         0, nullptr},
        {"rooms/list nested too deep", "rooms/list", QJsonObject{{"status", 200}, {"text", deep}},
         [&] { return m_be->ListRooms(); }, 0, nullptr},
        {"rooms/publics an object", "rooms/publics", QJsonObject{{"status", 200}, {"json", QJsonObject{{"a", "b"}}}},
         [&] { return m_be->ListDomainRooms(); }, 666, "C_TNoluBE::ListDomainRooms : invalid json array"},
        {"rooms/publics not JSON", "rooms/publics", QJsonObject{{"status", 200}, {"text", "x"}},
         [&] { return m_be->ListDomainRooms(); }, 666, "C_TNoluBE::ListDomainRooms : invalid json array"},
        {"meetings/list an array", "meetings/list", QJsonObject{{"status", 200}, {"json", QJsonArray{}}},
         [&] { return m_be->ListMeetings("P1"); }, 666, "C_TNoluBE::ListMeetings : invalid json object"},
        {"meetings/list first member not an array", "meetings/list",
         QJsonObject{{"status", 200}, {"json", QJsonObject{{"meetings", "none"}}}}, [&] { return m_be->ListMeetings("P1"); },
         666, "C_TNoluBE::ListMeetings : invalid json array"},
        {"meetings/list nested too deep", "meetings/list", QJsonObject{{"status", 200}, {"text", deep}},
         [&] { return m_be->ListMeetings("P1"); }, 666, "C_TNoluBE::ListMeetings : invalid json object"},
        {"rooms/get not JSON", "rooms/get", QJsonObject{{"status", 200}, {"text", "x"}},
         [&] { return m_be->RoomInfo("7", info); }, 666, nullptr},
        {"rooms/get 500", "rooms/get", QJsonObject{{"status", 500}, {"text", "x"}},
         [&] { return m_be->RoomInfo("7", info); }, 666, "C_TNoluBE::RoomInfo() Invalid Room Info"},
        {"meetings/<id>/prepare not JSON", "meetings/1/prepare", QJsonObject{{"status", 200}, {"text", "x"}},
         [&] { return m_be->GetMeetingInfo("1"); }, 666, nullptr},
        {"meetings not JSON", "meetings", QJsonObject{{"status", 201}, {"text", "x"}},
         [&] { return m_be->CreateMeeting("", "P1", QDateTime::currentDateTime(), 1, "", ""); }, 666, nullptr},
        {"rooms/linkcreate not JSON", "rooms/linkcreate", QJsonObject{{"status", 200}, {"text", "x"}},
         [&] {
             QString link;
             return m_be->CreateRoomLink("7", "", QDateTime::currentDateTime(), true, QDateTime::currentDateTime(), link);
         },
         666, nullptr},
        {"rooms/getroomlogo empty", "rooms/getroomlogo", QJsonObject{{"status", 200}, {"text", ""}},
         [&] { return m_be->GetRoomLogo("7", bytes); }, 404, nullptr},
        {"rooms/sessioncodejoin nested too deep", "rooms/sessioncodejoin", QJsonObject{{"status", 200}, {"text", deep}},
         [&] {
             QString a, b, d;
             qint32 c = 0;
             return m_be->JoinRoomByCode("M1", "", a, b, c, d);
         },
         208, nullptr},
        {"catalogs packages not an array", "catalogs/NoluFree",
         QJsonObject{{"status", 200}, {"json", QJsonObject{{"CATALOG", QJsonObject{{"Packages", 3}}}}}},
         [&] { return m_be->GetCatalog("NoluFree", false); }, 666, "C_TNoluBE::ListCatalog : invalid json array"},
        {"catalogs without packages", "catalogs/NoluFree",
         QJsonObject{{"status", 200}, {"json", QJsonObject{{"catalog", QJsonObject{}}}}},
         [&] { return m_be->GetCatalog("NoluFree", false); }, 666, nullptr},
        {"catalogs not JSON", "catalogs/NoluFree", QJsonObject{{"status", 200}, {"text", "x"}},
         [&] { return m_be->GetCatalog("NoluFree", false); }, 0, nullptr},
    };
    // A good listing first, so there are rooms that the broken rooms/list answers could have
    // wiped.
    ASSERT_EQ(m_be->ListRooms(), 0);
    const int roomCount = m_be->GetRooms().size();
    for (const S_Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_peer.Script(row.endpoint, C_TBackendPeer::Steps({row.step})));
        // Empties the log, so a line found after the call was written by this row and not by an
        // earlier one.
        TestSupport::TakeLogLines();
        EXPECT_EQ(row.run(), row.result);
        const QStringList lines = TestSupport::TakeLogLines();
        // A null means that the row does not look at the log, not that the log has to be free of
        // errors.
        if (row.line) {
            EXPECT_TRUE(TestSupport::AnyLineContains(lines, QStringLiteral("<ERROR> ") + row.line));
        }
    }
    // A missing or unreadable "rooms" left the room list as it was.
    EXPECT_EQ(m_be->GetRooms().size(), roomCount);
}

// A seeded, bounded walk through the readers with trees of random shape: nothing breaks, and
// what they keep stays consistent.
TEST_F(C_TNoluBERoomsTest, RandomAnswersThroughTheReaders)
{
    // Something stored to watch: the cached pictures of a sign-in and a saved configuration.
    ASSERT_EQ(m_be->ListRooms(), 0);
    m_main->SaveConf();
    // With an empty cache folder, or without a saved file, the later comparisons of stored state
    // would hold without proving anything.
    ASSERT_FALSE(QDir(C_TMirelCache::GetCacheFolder()).isEmpty());
    ASSERT_TRUE(QFile::exists(m_main->GetClientConf().GetPath()));
    TestLogLines::TakeLevelAndText();

    // No picture requests: the readers alone.
    m_main->SetUnpluggedMode(true);
    // The fixed seed repeats the walk, so the index in a failure's trace leads back to the same
    // tree. One generator serves both loops: an extra draw anywhere changes all the trees after
    // it.
    QRandomGenerator random(20261216);
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        // The tree stays owned here and is freed at the end of each round; the readers get a plain
        // pointer to it.
        Tree tree(RandomValue(random, 0), &cJSON_Delete);
        const QString text = Print(tree.get());

        s_TRoomInfo room;
        // Called with any root, scalars and arrays included, not with objects alone.
        m_be->ParseRoomInfo(tree.get(), room);
        const cJSON* users = cJSON_IsObject(tree.get()) ? cJSON_GetObjectItemCaseSensitive(tree.get(), "room_user_list")
                                                        : nullptr;
        // The reader may drop elements but not invent users: an array of four allows at most four,
        // and a "room_user_list" of another kind allows none.
        EXPECT_LE(room.m_users.size(), cJSON_IsArray(users) ? cJSON_GetArraySize(users) : 0) << text.toStdString();

        QString packageKey, roomName, sessionKey;
        qint32 roomKind = 0;
        // Without this the ports of an earlier round could still be in the session when the ones
        // of this answer are checked.
        m_be->ClearSession();
        m_be->ParseJoinAnswer(tree.get(), packageKey, roomName, roomKind, sessionKey);
        for (quint16 port : m_be->GetSessionInfo().m_logicalPorts) EXPECT_NE(port, 0);

        const s_TBEConf before = m_be->GetUserBEConf();
        m_be->ApplyBEConf(text, false);
        // A scalar root has no members to take settings from. That includes a string that contains
        // an object, since printing puts it in quotes again.
        if (!cJSON_IsObject(tree.get()) && !cJSON_IsArray(tree.get())) {
            EXPECT_TRUE(SameConf(before, m_be->GetUserBEConf())) << text.toStdString();
        }

        // A catalogue is refused exactly when its "packages" is missing or no array, and only
        // a "packages" of another kind is logged; a refused one stores nothing.
        const cJSON* packages = cJSON_IsObject(tree.get()) ? cJSON_GetObjectItem(tree.get(), "packages") : nullptr;
        TestLogLines::TakeLevelAndText();
        // Taken right before the call, so what the readers above may have stored is not blamed on
        // the catalogue.
        const QStringList stored = StoredState(m_main);
        // The flag is drawn at random, so both ways of reading a catalogue are walked.
        const bool read = m_be->ListCatalog(tree.get(), random.bounded(2) == 1);
        EXPECT_EQ(read, cJSON_IsArray(packages)) << text.toStdString();
        const QStringList errors = TakeErrorLines();
        EXPECT_EQ(errors.count("ERROR C_TNoluBE::ListCatalog : invalid json array"),
                  packages && !cJSON_IsArray(packages) ? 1 : 0)
            << text.toStdString();
        // A refused catalogue never gets to its elements, so no single package can have been
        // complained about.
        if (!read) {
            EXPECT_TRUE(errors.filter("invalid package").isEmpty()) << text.toStdString();
            EXPECT_EQ(StoredState(m_main), stored) << text.toStdString();
        }
        // Two rules hold after each round, whether the catalogue was read or refused: no package
        // key occurs twice among all packages, and each of the user's own packages is also among
        // all of them.
        QSet<QString> keys;
        for (const s_TCatalogPackage& p : m_be->GetAllPackages()) {
            EXPECT_FALSE(keys.contains(p.m_packageKey));
            keys << p.m_packageKey;
        }
        for (const s_TCatalogPackage& p : m_be->GetOwnPackages()) EXPECT_TRUE(keys.contains(p.m_packageKey));
    }

    // The two list readers through the peer.
    m_main->SetUnpluggedMode(false);
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        Tree tree(RandomValue(random, 0), &cJSON_Delete);
        const QString text = Print(tree.get());
        // The same text is scripted for both endpoints, one step each, so each tree is judged by
        // both readers.
        ASSERT_TRUE(
            m_peer.Script("rooms/publics", C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"text", text}}})));
        ASSERT_TRUE(
            m_peer.Script("meetings/list", C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"text", text}}})));
        TestLogLines::TakeLevelAndText();
        QStringList stored = StoredState(m_main);
        const int domain = m_be->ListDomainRooms();
        EXPECT_EQ(domain, cJSON_IsArray(tree.get()) ? 0 : 666) << text.toStdString();
        if (domain == 0) {
            // Each element becomes a room, whatever its kind: nothing is skipped, unlike in the
            // meeting list.
            EXPECT_EQ(m_be->GetDomainRooms().size(), cJSON_GetArraySize(tree.get()));
        }
        // Its one line exactly with its 666.
        EXPECT_EQ(TakeErrorLines(), domain == 666 ? QStringList{"ERROR C_TNoluBE::ListDomainRooms : invalid json array"}
                                                  : QStringList())
            << text.toStdString();
        if (domain != 0) {
            EXPECT_EQ(StoredState(m_main), stored) << text.toStdString();
        }

        // Taken again, as a successful domain listing may have stored something in between.
        stored = StoredState(m_main);
        const int meetings = m_be->ListMeetings("P1");
        // The reader takes the first member of the object whatever its name: {"x":[],"id":1} is a
        // list, {"id":1,"x":[]} is not. An empty object has no first member and is refused too.
        const bool listShape = cJSON_IsObject(tree.get()) && cJSON_IsArray(tree.get()->child);
        EXPECT_EQ(meetings, listShape ? 0 : 666) << text.toStdString();
        for (const s_TRoomInfo& m : m_be->GetActiveMeetings()) EXPECT_FALSE(m.m_meetingCode.isEmpty());
        // At most one line is expected, and the kind of root decides which: no object at all, or
        // an object whose first member is no array. A readable list has to log no error.
        QStringList meetingErrors;
        if (!cJSON_IsObject(tree.get()))
            meetingErrors << "ERROR C_TNoluBE::ListMeetings : invalid json object";
        else if (!listShape)
            meetingErrors << "ERROR C_TNoluBE::ListMeetings : invalid json array";
        EXPECT_EQ(TakeErrorLines(), meetingErrors) << text.toStdString();
        if (meetings != 0) {
            EXPECT_EQ(StoredState(m_main), stored) << text.toStdString();
        }
    }
}
