/*
 * Feeds room objects written as JSON to C_TNoluBE::ParseRoomInfo and checks the s_TRoomInfo it
 * fills. The helper Read parses the text, runs it through the backend into a new record and
 * returns that record, so most tests are just text in and fields out. Users listed in a room also
 * get a picture path, looked up in the disk cache by their key, so the fixture sets up the path
 * manager and the cache before the backend. Further tests cover values of the wrong type, lists
 * with foreign members and reading into a record that is already filled.
 */
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "s_troominfo.h"
#include "tcontrollerreset.h"

#include <QBuffer>
#include <QImage>
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
using Tree = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The caller owns the tree, and cJSON_Delete frees it when the pointer goes out of scope. Text
// that is not JSON gives a null pointer, for which unique_ptr does not call the deleter.
Tree ParseRoomInfo(const char* text)
{
    return Tree(cJSON_Parse(text), &cJSON_Delete);
}

// Encodes a real 2 by 2 picture, so the cache is given valid PNG data and not arbitrary bytes.
QByteArray PngBytes()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into the byte array, which is why the array can be returned
    // without asking the buffer for its data. Saving needs the device to be open for writing.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}  // namespace

// The backend is a singleton that m_be only borrows. TearDown destroys it through the class, and
// GoogleTest runs TearDown before the destructor that ends the controller.
class S_TRoomInfoTest : public ::testing::Test
{
protected:
    S_TRoomInfoTest() { TestSupport::MarkHome(); }
    ~S_TRoomInfoTest() override { TestSupport::EndController(); }
    void SetUp() override
    {
        C_TPathManager::Create()->Init();
        // The cache has to be in place before a room is read, because reading a user looks for
        // that user's picture in it.
        C_TMirelCache::Create();
        C_TMirelCache::GetInstance()->Init();
        m_be = C_TNoluBE::Create();
    }
    void TearDown() override { C_TNoluBE::Destroy(); }

    // The tree is freed on return, so the record must hold its own copies of all texts. EXPECT is
    // used because ASSERT does not compile in a function that returns a value.
    s_TRoomInfo Read(const char* json)
    {
        Tree tree = ParseRoomInfo(json);
        EXPECT_TRUE(tree) << json;
        s_TRoomInfo info;
        m_be->ParseRoomInfo(tree.get(), info);
        return info;
    }

    C_TNoluBE* m_be = nullptr;
};

// Numbers and flags are given in several forms on purpose: room_user_count as the text "12", the
// password flag as "1", and the rights as 1, true and "1". All of them must be understood. The
// package key of the room and that of its session are different here, so a mix-up would show.
TEST_F(S_TRoomInfoTest, ReadsEveryFieldOfARoomObject)
{
    const s_TRoomInfo info = Read(R"({
        "id":"7","name":"Blue room","kind":3,"password":"1",
        "description":"d1","description2":"d2","description3":"d3",
        "email":"r@example.test","phone":"0102","logo_sha":"ls","pdf_logo_sha":"ps",
        "posx":"1.5","posy":"2","posz":"-3","city":"Lyon","country":"FR","language":"fr",
        "meeting_code":"MC1","package_key":"PK","catalog":["NoluFree","Extra"],
        "active":true,"session":{"key":"SK","package_key":"SPK"},"room_user_count":"12",
        "user":{"rights_opener":1,"rights_enterer":true,"rights_room_owner":"1","rights_admin":1,
                "rights_create_link":1,"rights_animator":1},
        "url":"ignored","tags":["ignored"]})");
    EXPECT_EQ(info.m_roomId, "7");
    EXPECT_EQ(info.m_name, "Blue room");
    EXPECT_EQ(info.m_kind, 3);
    EXPECT_TRUE(info.m_passwordRequired);
    EXPECT_EQ(info.m_description, "d1");
    EXPECT_EQ(info.m_description2, "d2");
    EXPECT_EQ(info.m_description3, "d3");
    EXPECT_EQ(info.m_email, "r@example.test");
    EXPECT_EQ(info.m_phone, "0102");
    EXPECT_EQ(info.m_logoSha, "ls");
    EXPECT_EQ(info.m_pdfLogoSha, "ps");
    EXPECT_EQ(info.m_posX, "1.5");
    EXPECT_EQ(info.m_posY, "2");
    EXPECT_EQ(info.m_posZ, "-3");
    EXPECT_EQ(info.m_city, "Lyon");
    EXPECT_EQ(info.m_country, "FR");
    EXPECT_EQ(info.m_language, "fr");
    EXPECT_EQ(info.m_meetingCode, "MC1");
    EXPECT_EQ(info.m_packageKey, "PK");
    EXPECT_EQ(info.m_catalogs, QStringList({"NoluFree", "Extra"}));
    EXPECT_TRUE(info.m_active);
    EXPECT_EQ(info.m_sessionKey, "SK");
    EXPECT_EQ(info.m_sessionPackageKey, "SPK");
    EXPECT_EQ(info.m_roomUserCount, 12);
    EXPECT_TRUE(info.m_rightOpener);
    EXPECT_TRUE(info.m_rightEnterer);
    EXPECT_TRUE(info.m_rightRoomOwner);
    EXPECT_TRUE(info.m_rightAdmin);
    EXPECT_TRUE(info.m_rightCreateLink);
    EXPECT_TRUE(info.m_rightAnimator);
    // Not read from a room object of the list.
    EXPECT_TRUE(info.m_url.isEmpty());
    EXPECT_TRUE(info.m_tags.isEmpty());
    EXPECT_TRUE(info.m_users.isEmpty());
}

// Text has to be a number as a whole: "12x" gives 0, not 12. A flag given as text is read as a
// number too, so "true" is false although "1" is true. 2.9 is cut to 2, and 99999999999 does not
// fit 32 bits and gives 0. A root that is null or an array yields an empty record.
TEST_F(S_TRoomInfoTest, OddValuesReadAsEmptyZeroOrFalse)
{
    struct S_Case
    {
        const char* json;
        qint32 kind;
        bool password;
        bool active;
        qint32 userCount;
        const char* sessionPackageKey;
    };
    const S_Case cases[] = {
        {"{}", 0, false, false, 0, ""},
        {"null", 0, false, false, 0, ""},
        {"[1,2]", 0, false, false, 0, ""},
        {R"({"kind":"abc","password":"yes","active":"true","room_user_count":"12x"})", 0, false, false, 0, ""},
        {R"({"kind":"99999999999","password":0,"active":false,"room_user_count":null})", 0, false, false, 0, ""},
        {R"({"kind":-4,"password":true,"active":1,"room_user_count":2.9})", -4, true, true, 2, ""},
        // An empty session package key takes the package key.
        {R"({"package_key":"PK","session":{"package_key":""}})", 0, false, false, 0, "PK"},
        {R"({"package_key":"PK"})", 0, false, false, 0, "PK"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.json);
        const s_TRoomInfo info = Read(c.json);
        EXPECT_EQ(info.m_kind, c.kind);
        EXPECT_EQ(info.m_passwordRequired, c.password);
        EXPECT_EQ(info.m_active, c.active);
        EXPECT_EQ(info.m_roomUserCount, c.userCount);
        // The room's package key stands in when the session has none or an empty one, so both of
        // the last cases give "PK".
        EXPECT_EQ(info.m_sessionPackageKey, QString::fromUtf8(c.sessionPackageKey));
        EXPECT_TRUE(info.m_roomId.isEmpty());
        EXPECT_TRUE(info.m_users.isEmpty());
    }
}

// Members that are not strings are skipped and reading goes on, so "d" is still found after a
// number, a null and an object. This differs from the user list, which stops at its first foreign
// member. A lone string, or an object with string members, does not count as a list.
TEST_F(S_TRoomInfoTest, CataloguesAreTheStringMembersOfTheArray)
{
    const struct
    {
        const char* json;
        QStringList catalogs;
    } cases[] = {
        {R"({"catalog":["a",5,"b",null,{"x":"c"},"d"]})", {"a", "b", "d"}},
        {R"({"catalog":"a"})", {}},
        {R"({"catalog":{"first":"a"}})", {}},
        {R"({"catalog":[]})", {}},
        {R"({"room":{"catalog":["a"]}})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Read(c.json).m_catalogs, c.catalogs);
    }
}

// The empty object counts as a user with empty fields, so three users are read. The text after it
// ends the reading, and the valid fifth entry is lost with it.
TEST_F(S_TRoomInfoTest, UsersAreReadInOrderUntilTheFirstNonObject)
{
    const s_TRoomInfo info = Read(R"({"id":"7","room_user_list":[
        {"user_key":"1a2b","nickname":"ann","avatar_sha":"av1","webcam_sha":"wc1"},
        {"user_key":"zz","nickname":"bob"},
        {},
        "not a user",
        {"user_key":"ff","nickname":"never read"}]})");
    // This has to be an ASSERT, as the checks below index the list and would go out of range if it
    // were shorter.
    ASSERT_EQ(info.m_users.size(), 3);
    EXPECT_EQ(info.m_users[0].m_userKey, "1a2b");
    EXPECT_EQ(info.m_users[0].m_nickname, "ann");
    EXPECT_EQ(info.m_users[0].m_avatarSha, "av1");
    EXPECT_EQ(info.m_users[0].m_webcamSha, "wc1");
    EXPECT_EQ(info.m_users[1].m_userKey, "zz");
    EXPECT_EQ(info.m_users[1].m_nickname, "bob");
    EXPECT_TRUE(info.m_users[1].m_avatarSha.isEmpty());
    EXPECT_TRUE(info.m_users[2].m_nickname.isEmpty());
}

// The second text is a string that merely looks like an array; it must not be parsed a second
// time.
TEST_F(S_TRoomInfoTest, UserListThatIsNotAnArrayGivesNoUsers)
{
    for (const char* json : {R"({"room_user_list":{"user_key":"1"}})", R"({"room_user_list":"[]"})",
                             R"({"room_user_list":null})", R"({"room_user_list":[]})"}) {
        SCOPED_TRACE(json);
        EXPECT_TRUE(Read(json).m_users.isEmpty());
    }
}

// The user key is text and is converted from hexadecimal: leading zeros and letter case do not
// matter, so "0000000000001A2B" finds the picture stored for 0x1a2b. The key "99" is valid but has
// no stored picture, so its path stays empty.
TEST_F(S_TRoomInfoTest, PictureFileComesFromTheDiskCacheUnderTheHexUserKey)
{
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    // The pictures must be stored before the room is read, since the path is settled during
    // parsing and kept in the record.
    ASSERT_TRUE(cache->StoreUser(0x1a2b, PngBytes(), QStringLiteral("av1")));
    // A key that is not hexadecimal reads as the user 0.
    ASSERT_TRUE(cache->StoreUser(0, PngBytes(), QStringLiteral("av0")));
    const s_TRoomInfo info = Read(R"({"room_user_list":[
        {"user_key":"0000000000001A2B"},{"user_key":"99"},{"user_key":"xyz"}]})");
    ASSERT_EQ(info.m_users.size(), 3);
    EXPECT_EQ(info.m_users[0].m_pictureFile, cache->GetUserFile(0x1a2b));
    // Without this check the comparison above would also pass if both paths were empty.
    EXPECT_FALSE(info.m_users[0].m_pictureFile.isEmpty());
    EXPECT_TRUE(info.m_users[1].m_pictureFile.isEmpty());
    EXPECT_EQ(info.m_users[2].m_pictureFile, cache->GetUserFile(0));
    EXPECT_NE(info.m_users[2].m_pictureFile, info.m_users[0].m_pictureFile);
}

// The same record is used twice. The second object has neither list, so both must be emptied;
// adding to the old content would leave the user and the catalogue of the first room in place.
TEST_F(S_TRoomInfoTest, ReadingAgainReplacesUsersAndCatalogues)
{
    Tree first = ParseRoomInfo(R"({"catalog":["a"],"room_user_list":[{"user_key":"1"}]})");
    Tree second = ParseRoomInfo(R"({"name":"n"})");
    s_TRoomInfo info;
    m_be->ParseRoomInfo(first.get(), info);
    m_be->ParseRoomInfo(second.get(), info);
    EXPECT_EQ(info.m_name, "n");
    EXPECT_TRUE(info.m_users.isEmpty());
    EXPECT_TRUE(info.m_catalogs.isEmpty());
}
