// Typed properties: names and the custom-name registry with "property.nolu", the byte form
// and its reader, access checks and their log lines, the write-once resource type, the text
// cut, change notification through the owner item, comparison and the dump line.
#include "c_titemrecordspeer.h"
#include "c_tpropertyowner.h"
#include "c_tproperty.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace {

// Turns spaced hex into bytes, so the expectations can be read field by field. A form starts with
// the type and the cell count, both 16 bits with the low byte first: "01 00 02 00" announces two
// TLong cells.
QByteArray PropertyHex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The custom names live in static state shared by every test of the process, so the registry is
// emptied before and after each test. A name left behind would change what GetPropertyName()
// answers elsewhere and could take another test's checksum.
class PropertyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        C_TProperty::ClearPropertyNames();
        // The result is dropped: the tests compare the taken lines exactly, and a line left by
        // earlier work would make them fail.
        TestLogLines::TakeLevelAndText();
    }
    void TearDown() override { C_TProperty::ClearPropertyNames(); }

    // Saves the registry into memory. A failed save is reported but does not stop the test, and
    // whatever reached the buffer is still returned.
    static QByteArray SavedNames()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(C_TProperty::SavePropertyNames(&buffer));
        return buffer.data();
    }
};

// ---- names ------------------------------------------------------------------------------

TEST_F(PropertyTest, NamesOfBuiltInSplineAndUserIds)
{
    // The table walks the borders of the id ranges. Id 100 is the bare spline name, and 101 to 299
    // carry the suffix id - 100, so 299 gives 199. Ids without a built-in name, whether in a gap
    // such as 7 or 69 or from 300 on, fall back to USER_PROPERTY_ and the id.
    const struct {
        quint16 id;
        const char* name;
    } cases[] = {
        {0, "PROPERTY_FLAG"},
        {4, "PROPERTY_RESSOURCE_TYPE"},
        {5, "PROPERTY_RESSOURCE_VALUE"},
        {68, "PROPERTY_USER_HANDUP"},
        {100, "PROPERTY_SPLINE"},
        {101, "PROPERTY_SPLINE_1"},
        {150, "PROPERTY_SPLINE_50"},
        {299, "PROPERTY_SPLINE_199"},
        {7, "USER_PROPERTY_7"},
        {13, "USER_PROPERTY_13"},
        {69, "USER_PROPERTY_69"},
        {99, "USER_PROPERTY_99"},
        {300, "USER_PROPERTY_300"},
        {65535, "USER_PROPERTY_65535"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(C_TProperty::GetPropertyName(c.id), QString::fromLatin1(c.name)) << c.id;
        // The name is taken once, at construction.
        C_TProperty property(c.id, nullptr, C_TProperty::TLong, 0, false);
        EXPECT_EQ(property.GetName(), QString::fromLatin1(c.name)) << c.id;
    }
}

TEST_F(PropertyTest, RegistryRefusesTakenNamesTakenChecksumsAndChecksumZero)
{
    // The checksum the registry uses: CRC-16 X.25, whose check value is 0x906E.
    ASSERT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("123456789")), 36974);
    EXPECT_EQ(C_TProperty::GetPropertyName(36974), QStringLiteral("123456789"));

    // A refusal answers 0 in both cases, and just the log line tells a repeated name from a
    // different name with the same checksum. The first owner keeps the id, as the name lookup
    // after the second refusal shows.
    EXPECT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("123456789")), 0);
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TProperty::GeneratePropertyID(123456789) already exists")});

    // "bcl" has the same checksum.
    EXPECT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("bcl")), 0);
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TProperty::GeneratePropertyID(bcl) CRC16 already exists !")});
    EXPECT_EQ(C_TProperty::GetPropertyName(36974), QStringLiteral("123456789"));

    // A registered name hides the built-in one.
    EXPECT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("adcr")), 5);
    EXPECT_EQ(C_TProperty::GetPropertyName(5), QStringLiteral("adcr"));
    // Built after the registration on purpose: a property takes its name when it is constructed,
    // so one made earlier would still carry the built-in name.
    C_TProperty five(5, nullptr, C_TProperty::TLong, 1, false);
    EXPECT_EQ(five.GetName(), QStringLiteral("adcr"));

    // Checksum 0 would hide PROPERTY_FLAG while its answer says "refused".
    const QByteArray before = SavedNames();
    TestLogLines::TakeLevelAndText();
    EXPECT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("eqzz")), 0);
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TProperty::GeneratePropertyID(eqzz) CRC16 is 0")});
    EXPECT_EQ(C_TProperty::GetPropertyName(0), QStringLiteral("PROPERTY_FLAG"));
    EXPECT_EQ(SavedNames(), before);
}

TEST_F(PropertyTest, SavedNamesAreHexIdHashNameLinesAscending)
{
    // An empty registry saves successfully as zero bytes, without a header or an empty line.
    EXPECT_EQ(SavedNames(), QByteArray());

    // Registered out of order; written by ascending id.
    ASSERT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("score")), 0xC334);
    ASSERT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("123456789")), 0x906E);
    EXPECT_EQ(SavedNames(), QByteArray("906e#123456789\nc334#score\n"));

    // Small ids lose their leading zeros; names are UTF-8.
    ASSERT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("adcr")), 5);
    const QString utf = QStringLiteral("Étoile");
    const QByteArray utf8 = utf.toUtf8();
    // This id is not written as a constant but derived from the checksum of the UTF-8 bytes, which
    // shows that the registry hashes the encoded name and not its UTF-16 units.
    const quint16 utfId = C_TProperty::GeneratePropertyID(utf);
    ASSERT_EQ(utfId, qChecksum(utf8.constData(), uint(utf8.size())));
    QByteArray expected;
    // The map sorts by id, so the computed line lands in its right place whatever its checksum is.
    // The four keys differ, because a name whose checksum was taken would have been answered with
    // 0 and stopped the test above.
    QMap<quint16, QByteArray> lines{{5, "5#adcr\n"}, {0x906E, "906e#123456789\n"}, {0xC334, "c334#score\n"},
                                    {utfId, QByteArray::number(utfId, 16) + '#' + utf8 + '\n'}};
    for (const QByteArray& line : lines) expected += line;
    EXPECT_EQ(SavedNames(), expected);

    // The file itself, in a folder of the test's HOME.
    const QString path = TestSupport::HomeDir() + QStringLiteral("/save/property.nolu");
    // Opening a file for writing does not create missing folders, so the path has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(C_TProperty::SavePropertyNames(&file));
    // Closing writes out what is still buffered and lets the same QFile object be opened again for
    // reading.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);

    // A device that takes nothing.
    QBuffer closed;
    EXPECT_FALSE(C_TProperty::SavePropertyNames(&closed));
    EXPECT_FALSE(C_TProperty::SavePropertyNames(nullptr));

    // Clearing uncovers the built-in name of id 5 and frees the checksums. The same name then gets
    // the same id again, since the id depends on the name and not on the order of registration.
    C_TProperty::ClearPropertyNames();
    EXPECT_EQ(SavedNames(), QByteArray());
    EXPECT_EQ(C_TProperty::GetPropertyName(5), QStringLiteral("PROPERTY_RESSOURCE_VALUE"));
    EXPECT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("score")), 0xC334);
}

// The item file's save workers write the names while scripts register on the GUI thread.
TEST_F(PropertyTest, RegistryTakesNamesWhileAnotherThreadSavesThem)
{
    // Enough names to keep the registry growing while the other thread saves it. Each saved copy
    // must be whole and ordered, whichever moment it catches.
    constexpr int kNames = 1500;
    std::atomic<bool> done{false};
    std::atomic<int> malformed{0};
    std::atomic<int> saves{0};
    std::thread saver([&] {
        // Bounded: it stops with the registering thread, or after a fixed number of saves.
        for (int i = 0; i < 100000 && !done.load(); ++i) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            if (!C_TProperty::SavePropertyNames(&buffer)) ++malformed;
            // Starting below zero lets any id pass as the first one. Afterwards an id that is not
            // greater than the one before counts as malformed, which catches repeated lines as
            // well as wrong order.
            int previous = -1;
            for (const QByteArray& line : buffer.data().split('\n')) {
                // Each line ends in a line feed, so splitting leaves an empty piece after the last
                // one; an empty registry gives nothing but such a piece.
                if (line.isEmpty()) continue;
                const int hash = line.indexOf('#');
                bool ok = false;
                // At least one digit must stand before the '#'. Otherwise ok stays false and the
                // line is counted as malformed.
                const int id = hash > 0 ? line.left(hash).toInt(&ok, 16) : -1;
                if (!ok || id <= previous || !line.mid(hash + 1).startsWith("name_")) ++malformed;
                previous = id;
            }
            // The answer is not used: the call adds a lookup by id to the mix of concurrent
            // registering and saving. The cast wraps after 65535, so any loop count gives a valid
            // id.
            C_TProperty::GetPropertyName(quint16(i));
            ++saves;
        }
    });
    int registered = 0;
    for (int i = 0; i < kNames; ++i)
        if (C_TProperty::GeneratePropertyID(QStringLiteral("name_%1").arg(i)) != 0) ++registered;
    done = true;
    // The join must come before the counters are judged, because the saver may still be in the
    // middle of a save when done is set.
    saver.join();
    // Names refused for a taken checksum leave error lines; they are expected here and dropped so
    // that they do not reach a later test.
    TestSupport::TakeLogLines();

    EXPECT_EQ(malformed.load(), 0);
    EXPECT_GT(saves.load(), 0);
    // Distinct names can share a 16-bit checksum, so a few refusals are allowed: more than 1350 of
    // the 1500 must get through. The last check then ties the file to the answers, one line for
    // each name that got a non-zero id.
    EXPECT_GT(registered, kNames * 9 / 10);
    EXPECT_EQ(SavedNames().count('\n'), registered);
}

// ---- byte form --------------------------------------------------------------------------

TEST_F(PropertyTest, ByteFormsOfEachType)
{
    // The second cell is left without a text. It is written like an empty one, as the length 0 in
    // the last two bytes of its expected form.
    C_TProperty text(1, nullptr, C_TProperty::TString, 2, true);
    ASSERT_TRUE(text.SetString(0, QStringLiteral("ab")));
    C_TProperty decimals(8, nullptr, C_TProperty::TDouble, 2, true);
    // TDouble cells are 32-bit floats in the byte form: 100.0f is 0x42C80000 and comes out as 00
    // 00 c8 42, low byte first.
    ASSERT_TRUE(decimals.SetDouble(0, 100.0f));
    ASSERT_TRUE(decimals.SetDouble(1, 50.0f));
    C_TProperty integers(3, nullptr, C_TProperty::TLong, 2, true);
    ASSERT_TRUE(integers.SetLong(0, -2));
    ASSERT_TRUE(integers.SetLong(1, 0x01020304));
    C_TProperty booleans(16, nullptr, C_TProperty::TBool, 3, true);
    ASSERT_TRUE(booleans.SetBool(1, true));
    // Type 7 has no cell format. The count of 3 is kept and written, but no cell bytes follow, so
    // the form is just its four header bytes.
    C_TProperty unlisted(9, nullptr, 7, 3, true);
    C_TProperty empty(9, nullptr, C_TProperty::TLong, 0, true);
    C_TProperty utf(1, nullptr, C_TProperty::TString, 1, true);
    // The length field counts UTF-8 bytes, not characters: one euro sign gives the length 3.
    ASSERT_TRUE(utf.SetString(0, QStringLiteral("€")));

    const struct {
        const C_TProperty& property;
        QByteArray bytes;
    } cases[] = {
        {text, PropertyHex("04 00 02 00 02 00 61 62 00 00")},
        {decimals, PropertyHex("02 00 02 00 00 00 c8 42 00 00 48 42")},
        {integers, PropertyHex("01 00 02 00 fe ff ff ff 04 03 02 01")},
        {booleans, PropertyHex("03 00 03 00 00 01 00")},
        {unlisted, PropertyHex("07 00 03 00")},
        {empty, PropertyHex("01 00 00 00")},
        {utf, PropertyHex("04 00 01 00 03 00 e2 82 ac")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.property.Serialize().toHex(' '), c.bytes.toHex(' '));
        // The announced size is checked against the literal bytes, not against Serialize(), so
        // both methods are held to the same outside measure.
        EXPECT_EQ(c.property.GetSerializedSize(), quint32(c.bytes.size()));
        // Read back into a property of no type.
        C_TProperty back(c.property.GetID(), nullptr, C_TProperty::TUnset, 0, true);
        EXPECT_TRUE(back.Deserialize(c.bytes));
        EXPECT_EQ(back.GetType(), c.property.GetType());
        EXPECT_EQ(back.GetSize(), c.property.GetSize());
        EXPECT_EQ(back.Serialize(), c.bytes);
    }
}

TEST_F(PropertyTest, ReaderRefusesShortAndCutForms)
{
    C_TProperty property(3, nullptr, C_TProperty::TLong, 1, true);
    ASSERT_TRUE(property.SetLong(0, 9));
    // Three bytes are less than the header, and the form is refused before anything changes: count
    // and value stay. This differs from the cut cell below, where false is answered after the
    // property has already taken the new count and the cells that were there.
    EXPECT_FALSE(property.Deserialize(PropertyHex("01 00 02")));
    EXPECT_EQ(property.GetSize(), 1);
    qint32 value = 0;
    ASSERT_TRUE(property.GetLong(0, value));
    EXPECT_EQ(value, 9);

    // Two announced, one present: the count is already 2 and element 0 is read.
    EXPECT_FALSE(property.Deserialize(PropertyHex("01 00 02 00 05 00 00 00")));
    EXPECT_EQ(property.GetSize(), 2);
    ASSERT_TRUE(property.GetLong(0, value));
    EXPECT_EQ(value, 5);

    // The count column shows that the announced count stays even when the cells run out. In "04 00
    // 02 00 00 00" the first text is empty and the second lacks its length field, so the answer is
    // false with a count of 2.
    const struct {
        const char* bytes;
        bool result;
        quint16 count;
    } cases[] = {
        {"02 00 01 00 00 00 c8", false, 1},     // a float cut inside
        {"03 00 02 00 01", false, 2},           // one bool of two
        {"03 00 01 00 02", true, 1},            // any non-zero byte reads as true
        {"04 00 01 00 02", false, 1},           // a text without its length bytes
        {"04 00 01 00 0a 00 61 62 63", true, 1},  // a text running past the end reads empty
        {"04 00 02 00 00 00", false, 2},
        {"09 00 ff ff", true, 65535},           // an unlisted type reads no element
    };
    for (const auto& c : cases) {
        C_TProperty p(1, nullptr, C_TProperty::TUnset, 0, true);
        EXPECT_EQ(p.Deserialize(PropertyHex(c.bytes)), c.result) << c.bytes;
        EXPECT_EQ(p.GetSize(), c.count) << c.bytes;
    }
    // The table looks at answers and counts alone; the two forms accepted in spite of odd contents
    // are read again here for their values.
    C_TProperty b(1, nullptr, C_TProperty::TUnset, 0, true);
    ASSERT_TRUE(b.Deserialize(PropertyHex("03 00 01 00 02")));
    bool flag = false;
    ASSERT_TRUE(b.GetBool(0, flag));
    EXPECT_TRUE(flag);
    C_TProperty t(1, nullptr, C_TProperty::TUnset, 0, true);
    ASSERT_TRUE(t.Deserialize(PropertyHex("04 00 01 00 0a 00 61 62 63")));
    QString text = QStringLiteral("unchanged");
    ASSERT_TRUE(t.GetString(0, text));
    // The overrunning text became a real empty text, so the old content of the variable is
    // replaced. A cell without any text would have left the variable as it was.
    EXPECT_EQ(text, QString());
}

// A form of another type never lets an old cell be read as the new type: a text pointer
// read as an integer, or an integer taken for a text.
TEST_F(PropertyTest, ReadingAnotherTypeDropsEveryCellFirst)
{
    // Created minus deleted is the number of live texts. The difference is taken before the block,
    // since other code in the process may hold texts of its own.
    const int textsBefore = GetInstanceCreatedCount(QStringLiteral("PropertyValueString"))
                            - GetInstanceDeletedCount(QStringLiteral("PropertyValueString"));
    {
        C_TProperty property(5, nullptr, C_TProperty::TString, 2, true);
        ASSERT_TRUE(property.SetString(0, QStringLiteral("first")));
        ASSERT_TRUE(property.SetString(1, QStringLiteral("second")));
        // TLong, two announced, one present: cell 1 is a fresh zero.
        EXPECT_FALSE(property.Deserialize(PropertyHex("01 00 02 00 07 00 00 00")));
        qint32 value = -1;
        ASSERT_TRUE(property.GetLong(1, value));
        EXPECT_EQ(value, 0);
        ASSERT_TRUE(property.GetLong(0, value));
        EXPECT_EQ(value, 7);

        // And back to TString over integer cells: cell 1 holds no text.
        ASSERT_TRUE(property.SetLong(1, 0x41414141));
        // Two texts are announced: the first has length 1 and holds "z", the second has no length
        // field left, so the answer is false and cell 1 stays without a text.
        EXPECT_FALSE(property.Deserialize(PropertyHex("04 00 02 00 01 00 7a")));
        QString text = QStringLiteral("kept");
        // Reading a cell without a text succeeds but leaves the caller's variable alone, so
        // callers have to initialise it.
        ASSERT_TRUE(property.GetString(1, text));
        EXPECT_EQ(text, QStringLiteral("kept"));
        ASSERT_TRUE(property.GetString(0, text));
        EXPECT_EQ(text, QStringLiteral("z"));
        // The missing text is written as length 0, so the new form is complete although the one it
        // was read from was cut.
        EXPECT_EQ(property.Serialize(), PropertyHex("04 00 02 00 01 00 7a 00 00"));
    }
    // Every text made was freed.
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("PropertyValueString"))
                  - GetInstanceDeletedCount(QStringLiteral("PropertyValueString")),
              textsBefore);
}

TEST_F(PropertyTest, CloneHoldsEqualValuesAndNaNEqualsNothing)
{
    C_TPropertyOwner item;
    C_TPropertyOwner other(3355444);
    C_TProperty text(5, &item, C_TProperty::TString, 3, false);
    // The third argument makes the write silent, so the owner is told of no change. Cell 1 is
    // skipped on purpose, giving one filled, one absent and one empty text to copy.
    ASSERT_TRUE(text.SetString(0, QStringLiteral("a"), true));
    ASSERT_TRUE(text.SetString(2, QString(), true));
    // The caller owns the copy, hence the unique_ptr. Clone() keeps the owner item and CloneFor()
    // puts another in its place; in both cases the values are the same.
    std::unique_ptr<C_TProperty> clone(text.Clone());
    EXPECT_TRUE(clone->IsEqual(&text));
    EXPECT_EQ(clone->GetItem(), &item);
    EXPECT_FALSE(clone->IsLocal());
    std::unique_ptr<C_TProperty> moved(text.CloneFor(&other));
    EXPECT_EQ(moved->GetItem(), &other);
    EXPECT_TRUE(moved->IsEqual(&text));
    EXPECT_EQ(moved->Serialize(), text.Serialize());
    // A cell without a text stays without one in the copy.
    QString out = QStringLiteral("kept");
    ASSERT_TRUE(moved->GetString(1, out));
    EXPECT_EQ(out, QStringLiteral("kept"));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    C_TProperty a(1, nullptr, C_TProperty::TDouble, 1, true);
    C_TProperty b(1, nullptr, C_TProperty::TDouble, 1, true);
    EXPECT_TRUE(a.IsEqual(&b));
    ASSERT_TRUE(a.SetDouble(0, nan));
    ASSERT_TRUE(b.SetDouble(0, nan));
    EXPECT_FALSE(a.IsEqual(&b));
    // Not even the same object compares equal once it holds a NaN: the comparison goes through the
    // values and has no shortcut for identical pointers.
    EXPECT_FALSE(a.IsEqual(&a));

    // Type, count, an absent against an empty text, values, null.
    C_TProperty l1(1, nullptr, C_TProperty::TLong, 1, true);
    C_TProperty l2(1, nullptr, C_TProperty::TLong, 2, true);
    C_TProperty d1(1, nullptr, C_TProperty::TDouble, 1, true);
    EXPECT_FALSE(l1.IsEqual(&l2));
    EXPECT_FALSE(l1.IsEqual(&d1));
    EXPECT_FALSE(l1.IsEqual(nullptr));
    C_TProperty absent(1, nullptr, C_TProperty::TString, 1, true);
    C_TProperty emptyText(1, nullptr, C_TProperty::TString, 1, true);
    ASSERT_TRUE(emptyText.SetString(0, QString()));
    EXPECT_FALSE(absent.IsEqual(&emptyText));
    // Absent and empty texts differ for IsEqual() but give the same bytes, so equal byte forms do
    // not prove equal properties.
    EXPECT_EQ(absent.Serialize(), emptyText.Serialize());
    // An unlisted type has no values to compare, so equal type and count are enough. The same goes
    // for two properties with no cells.
    C_TProperty u1(1, nullptr, 9, 2, true);
    C_TProperty u2(1, nullptr, 9, 2, true);
    EXPECT_TRUE(u1.IsEqual(&u2));
    C_TProperty none1(1, nullptr, C_TProperty::TString, 0, true);
    C_TProperty none2(1, nullptr, C_TProperty::TString, 0, true);
    EXPECT_TRUE(none1.IsEqual(&none2));
}

// The peers' own codec writes and reads the same byte forms.
TEST_F(PropertyTest, ByteFormsAgreeWithThePeerCodec)
{
    const QString euro = QString(QChar(0x20AC));
    // JSON has no NaN, so it travels as the string "nan", and a null value stands for a cell
    // without a text. The unlisted type 9 gives a count instead of values. The smallest integer is
    // written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    const QList<QJsonObject> fields = {
        {{QStringLiteral("type"), 1}, {QStringLiteral("values"), QJsonArray{-1, 0, 2147483647, -2147483647 - 1}}},
        {{QStringLiteral("type"), 2}, {QStringLiteral("values"), QJsonArray{100.0, -0.5, QStringLiteral("nan"), 3.25}}},
        {{QStringLiteral("type"), 3}, {QStringLiteral("values"), QJsonArray{true, false, true}}},
        {{QStringLiteral("type"), 4}, {QStringLiteral("values"), QJsonArray{QStringLiteral("ab"), QJsonValue(), euro}}},
        {{QStringLiteral("type"), 9}, {QStringLiteral("count"), 5}},
        {{QStringLiteral("type"), 1}, {QStringLiteral("values"), QJsonArray{}}},
    };
    // The requests go out as one batch, and answer i belongs to field i. The size is asserted
    // before any indexing for that reason.
    C_TItemRecordsPeer::T_Requests encode;
    for (const QJsonObject& f : fields) encode << qMakePair(QStringLiteral("encode-property"), QJsonValue(f));
    const QList<QJsonObject> written = C_TItemRecordsPeer::Run(encode);
    ASSERT_EQ(written.size(), fields.size());

    C_TItemRecordsPeer::T_Requests decode;
    QList<QByteArray> forms;
    for (int i = 0; i < fields.size(); ++i) {
        ASSERT_TRUE(written[i].value(QStringLiteral("ok")).toBool());
        const QByteArray bytes = C_TItemRecordsPeer::Bytes(written[i].value(QStringLiteral("output")));
        C_TProperty property(1, nullptr, C_TProperty::TUnset, 0, true);
        ASSERT_TRUE(property.Deserialize(bytes)) << i;
        EXPECT_EQ(property.GetType(), fields[i].value(QStringLiteral("type")).toInt());
        // What the client writes back is what the peers wrote.
        EXPECT_EQ(property.Serialize().toHex(), bytes.toHex()) << i;
        forms << property.Serialize();
        // The peers get the bytes written by the client, not their own output, so this second
        // batch tests the opposite direction.
        decode << qMakePair(QStringLiteral("decode-property"), QJsonValue(C_TItemRecordsPeer::Hex(forms.last())));
    }
    // Forms 3 and 1 are the text and decimal records of the list above. They are read again for
    // two values that equal bytes alone do not explain: the euro sign and the NaN, which needs
    // isnan() because it equals nothing.
    C_TProperty text(1, nullptr, C_TProperty::TUnset, 0, true);
    ASSERT_TRUE(text.Deserialize(forms[3]));
    QString value;
    ASSERT_TRUE(text.GetString(2, value));
    EXPECT_EQ(value, euro);
    float nan = 0;
    C_TProperty decimals(1, nullptr, C_TProperty::TUnset, 0, true);
    ASSERT_TRUE(decimals.Deserialize(forms[1]));
    ASSERT_TRUE(decimals.GetDouble(2, nan));
    EXPECT_TRUE(std::isnan(nan));

    const QList<QJsonObject> read = C_TItemRecordsPeer::Run(decode);
    ASSERT_EQ(read.size(), fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        const QJsonObject out = read[i].value(QStringLiteral("output")).toObject();
        EXPECT_EQ(out.value(QStringLiteral("type")), fields[i].value(QStringLiteral("type"))) << i;
        // The record without values can be checked by its count alone, since no cell bytes exist
        // for an unlisted type.
        if (fields[i].contains(QStringLiteral("values"))) {
            QJsonArray expected = fields[i].value(QStringLiteral("values")).toArray();
            if (i == 3) expected[1] = QString();  // no text reads as an empty one
            EXPECT_EQ(out.value(QStringLiteral("values")).toArray(), expected) << i;
        } else {
            EXPECT_EQ(out.value(QStringLiteral("count")).toInt(), 5);
        }
    }
}

// ---- access -----------------------------------------------------------------------------

TEST_F(PropertyTest, AccessChecksRefuseBadIndexAndTypeWithTheirLines)
{
    C_TPropertyOwner item(3355443);
    C_TProperty margin(3, &item, C_TProperty::TLong, 3, false);
    qint32 value = 42;
    // Valid indexes run from 0 to size - 1, so 3 is the first one refused for three cells. The
    // caller's variable keeps its value.
    EXPECT_FALSE(margin.GetLong(3, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              (QStringList{QStringLiteral("ERROR C_TProperty::GetPropertyValue() > propery name=PROPERTY_POSITION_MARGIN "
                                          "on item 3355443 index invalid : index=3 and size=3"),
                           QStringLiteral("ERROR On Item: 3355443")}));
    QString text;
    // A wrong type logs one line, while a wrong index logs a second one naming the item. The lines
    // are compared as whole lists, so an extra or missing line fails too.
    EXPECT_FALSE(margin.GetString(0, text));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TProperty::GetPropertyValue(type=4)  on item 3355443 > bad type : "
                                         "name=PROPERTY_POSITION_MARGIN current type=1")});

    EXPECT_FALSE(margin.SetLong(-1, 1));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              (QStringList{QStringLiteral("ERROR C_TProperty::SetPropertyValue() > propery name=PROPERTY_POSITION_MARGIN "
                                          "on item 3355443 index invalid : index=-1 and size=3"),
                           QStringLiteral("ERROR On Item: 3355443")}));
    EXPECT_FALSE(margin.SetDouble(0, 1.0f));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TProperty::SetPropertyValue(type=2)  on item 3355443 > bad type : "
                                         "name=PROPERTY_POSITION_MARGIN current type=1")});
    // Both refused writes stop before the owner hears of them.
    EXPECT_TRUE(item.m_changes.isEmpty());

    // Without an owner the texts name "NULL"; an unlisted type refuses every typed access.
    C_TProperty loose(1, nullptr, 7, 2, true);
    bool flag = false;
    EXPECT_FALSE(loose.GetBool(0, flag));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TProperty::GetPropertyValue(type=3)  on item NULL > bad type : "
                                         "name=PROPERTY_POSITION_VALUE current type=7")});
    // With no cells even index 0 is out of range, and the log reports size 0.
    C_TProperty emptyLong(1, nullptr, C_TProperty::TLong, 0, true);
    EXPECT_FALSE(emptyLong.SetLong(0, 1));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              (QStringList{QStringLiteral("ERROR C_TProperty::SetPropertyValue() > propery name=PROPERTY_POSITION_VALUE "
                                          "on item NULL index invalid : index=0 and size=0"),
                           QStringLiteral("ERROR On Item: NULL")}));
}

TEST_F(PropertyTest, ResourceTypeIsWrittenOnceAndSetsTheItemType)
{
    C_TPropertyOwner item(3355443);
    C_TProperty type(4, &item, C_TProperty::TLong, 1, false);
    // The first write does two things: it stores the resource value and sets the type of the owner
    // item, here from 2 to item type 9. The refused second write must leave both as they are.
    EXPECT_TRUE(type.SetLong(0, 2));
    EXPECT_EQ(item.m_type, 9);
    EXPECT_FALSE(type.SetLong(0, 3));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TProperty::SetPropertyValue(bool) > this property can't be written "
                                         "after inititlisation step, itemID=3355443 property name=PROPERTY_RESSOURCE_TYPE")});
    EXPECT_EQ(item.m_type, 9);
    qint32 value = 0;
    ASSERT_TRUE(type.GetLong(0, value));
    EXPECT_EQ(value, 2);

    // Pairs of resource value and resulting item type. Values without a counterpart, such as 4, 5
    // and -1, are still accepted and stored but give the item type 0.
    const struct {
        qint32 resource;
        quint8 itemType;
    } cases[] = {{1, 1}, {2, 9}, {3, 7}, {6, 5}, {8, 10}, {9, 11}, {10, 12}, {11, 13}, {4, 0}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) {
        C_TPropertyOwner fresh;
        // Each case needs a property of its own, because the first write uses up the only one
        // allowed.
        C_TProperty p(4, &fresh, C_TProperty::TLong, 1, false);
        EXPECT_TRUE(p.SetLong(0, c.resource)) << c.resource;
        EXPECT_EQ(fresh.m_type, c.itemType) << c.resource;
    }
    // The once-rule holds for whatever setter; the type line is the bool one.
    C_TProperty texts(4, nullptr, C_TProperty::TString, 1, true);
    ASSERT_TRUE(texts.SetString(0, QStringLiteral("x")));
    TestLogLines::TakeLevelAndText();
    EXPECT_FALSE(texts.SetString(0, QStringLiteral("y")));
    EXPECT_EQ(TestLogLines::TakeLevelAndText(),
              QStringList{QStringLiteral("ERROR C_TProperty::SetPropertyValue(bool) > this property can't be written "
                                         "after inititlisation step, itemID=NULL property name=PROPERTY_RESSOURCE_TYPE")});
}

// ---- texts ------------------------------------------------------------------------------

TEST_F(PropertyTest, TextsAreCutByCharactersAndByUtf8Bytes)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units, 4 bytes
    // Two limits hold together: 60000 UTF-16 units and 60000 UTF-8 bytes, with whole characters
    // kept. The chars column counts UTF-16 units, as QString::size() does. For 60000 euro signs
    // the bytes decide: 60000 / 3 = 20000. With 59997 letters and one euro sign the sum is exactly
    // 60000 bytes, so all 59998 characters stay; two letters more and the euro sign is dropped.
    const struct {
        QString text;
        int chars;
    } cases[] = {
        {QString(60001, QLatin1Char('a')), 60000},
        {QString(60000, QLatin1Char('a')), 60000},
        {QString(60000, QChar(0x20AC)), 20000},                          // "€": 3 bytes each
        {QString(59999, QLatin1Char('a')) + QChar(0x20AC), 59999},       // 60002 bytes
        {QString(59997, QLatin1Char('a')) + QChar(0x20AC), 59998},       // exactly 60000 bytes
        {QString(30000, QChar(0xE9)), 30000},                            // "é": 60000 bytes
        {QString(59999, QLatin1Char('a')) + emoji, 59999},               // no half pair kept
        {emoji.repeated(30000), 30000},                                  // 15000 pairs, 60000 bytes
    };
    for (const auto& c : cases) {
        C_TProperty property(61, nullptr, C_TProperty::TString, 1, true);
        ASSERT_TRUE(property.SetString(0, c.text));
        QString stored;
        ASSERT_TRUE(property.GetString(0, stored));
        EXPECT_EQ(stored.size(), c.chars);
        // The stored text must be an exact prefix of the one given, so nothing is replaced or
        // inserted at the cut.
        EXPECT_EQ(stored, c.text.left(c.chars));
        EXPECT_LE(stored.toUtf8().size(), 60000);
        // The byte form stays readable: its length field holds the real length.
        EXPECT_EQ(property.GetSerializedSize(), quint32(property.Serialize().size()));
        C_TProperty back(61, nullptr, C_TProperty::TUnset, 0, true);
        EXPECT_TRUE(back.Deserialize(property.Serialize()));
        EXPECT_TRUE(back.IsEqual(&property));
    }
}

// A text read from a peer is not cut, and bytes that are not UTF-8 come back as 3-byte
// replacement characters: written again, it keeps the whole characters its u16 length can
// carry, and the size answered is the size written.
TEST_F(PropertyTest, TextsReadFromPeersFitTheirLengthWhenWrittenAgain)
{
    // Each 0xff byte is read as one replacement character of 3 bytes, so 30000 of them would need
    // 90000 bytes, more than a 16-bit length can hold. 21845 * 3 = 65535 fits exactly. After a
    // leading "a" just 21844 fit, 1 + 65532 = 65533, because one more would end at 65536.
    const struct {
        QByteArray text;  // the bytes the peer sent
        int written;      // UTF-8 bytes written again
        int chars;        // characters read back
    } cases[] = {
        {QByteArray(30000, '\xff'), 65535, 21845},
        {"a" + QByteArray(30000, '\xff'), 65533, 21845},   // the cut falls inside a character
        {"ab" + QByteArray(30000, '\xff'), 65534, 21846},
        {QByteArray(21845, '\xff'), 65535, 21845},
        {QByteArray(60000, 'a'), 60000, 60000},
    };
    for (const auto& c : cases) {
        QByteArray form = PropertyHex("04 00 01 00");
        // The length is written by hand with the low byte first: 30000 is 0x7530 and gives 30 75.
        // All sizes in the table fit into 16 bits.
        form.append(char(c.text.size() & 0xFF)).append(char(c.text.size() >> 8)).append(c.text);
        C_TProperty property(61, nullptr, C_TProperty::TUnset, 0, true);
        ASSERT_TRUE(property.Deserialize(form));
        const QByteArray written = property.Serialize();
        EXPECT_EQ(property.GetSerializedSize(), quint32(written.size())) << c.text.size();
        // Six bytes come before the text: two each for type, count and length. The assertion
        // guards the reads of bytes 4 and 5 that follow.
        ASSERT_EQ(written.size(), 6 + c.written) << c.text.size();
        EXPECT_EQ(quint8(written[4]) | (quint8(written[5]) << 8), c.written);
        C_TProperty back(61, nullptr, C_TProperty::TUnset, 0, true);
        ASSERT_TRUE(back.Deserialize(written));
        QString sent, read;
        ASSERT_TRUE(property.GetString(0, sent));
        ASSERT_TRUE(back.GetString(0, read));
        EXPECT_EQ(read.size(), c.chars) << c.text.size();
        // The property itself still holds the whole text it read; the cut happens when it is
        // written, so the text read back is a prefix of it.
        EXPECT_EQ(read, sent.left(read.size())) << "only whole characters are written";
        // Writing once more gives the same bytes: after one cut the text fits and loses nothing
        // further.
        EXPECT_EQ(back.Serialize(), written);
    }
}

// ---- notification -----------------------------------------------------------------------

TEST_F(PropertyTest, ChangesReachTheOwnerOnlyWhenValuesChange)
{
    C_TPropertyOwner item;
    C_TProperty text(5, &item, C_TProperty::TString, 1, false);
    const QString longText(60001, QLatin1Char('x'));
    EXPECT_TRUE(text.SetString(0, longText));
    ASSERT_EQ(item.m_changes.size(), 1);
    // The owner is handed the text already cut, 60000 characters instead of 60001, so it sees the
    // value that is stored.
    EXPECT_EQ(item.m_changes[0].value.toString().size(), 60000);
    EXPECT_FALSE(item.m_changes[0].local);
    // The same text again, and the cut form of it: no change.
    EXPECT_TRUE(text.SetString(0, longText));
    EXPECT_TRUE(text.SetString(0, longText.left(60000)));
    EXPECT_EQ(item.m_changes.size(), 1);

    // A veto keeps the old value while the setter answers true.
    C_TProperty pos(1, &item, C_TProperty::TDouble, 4, false);
    ASSERT_TRUE(pos.SetDouble(0, 10.0f));
    item.m_veto = true;
    // True therefore means that the write was allowed, not that the value was taken. Code that
    // needs to know has to read the value back.
    EXPECT_TRUE(pos.SetDouble(0, 20.0f));
    float x = 0;
    ASSERT_TRUE(pos.GetDouble(0, x));
    EXPECT_EQ(x, 10.0f);
    EXPECT_TRUE(text.SetString(0, QStringLiteral("short")));
    QString kept;
    ASSERT_TRUE(text.GetString(0, kept));
    EXPECT_EQ(kept.size(), 60000);
    item.m_veto = false;

    // A NaN is always a change.
    item.m_changes.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second NaN equals the stored one bit for bit and still counts, because the comparison is
    // by value; hence two changes.
    EXPECT_TRUE(pos.SetDouble(3, nan));
    EXPECT_TRUE(pos.SetDouble(3, nan));
    EXPECT_EQ(item.m_changes.size(), 2);

    // Silent: only the mark, once per real change.
    item.m_changes.clear();
    C_TProperty count(6, &item, C_TProperty::TLong, 1, false);
    // The third argument asks for silence: the owner gets no change record but is still told that
    // property 6 differs. The second call stores the same 3 and adds no mark.
    EXPECT_TRUE(count.SetLong(0, 3, true));
    EXPECT_TRUE(count.SetLong(0, 3, true));
    EXPECT_TRUE(item.m_changes.isEmpty());
    EXPECT_EQ(item.m_marked, QList<quint16>{6});

    // A local property marks nothing, and tells ChangeProperty it is local.
    item.m_marked.clear();
    C_TProperty local(7, &item, C_TProperty::TBool, 1, true);
    EXPECT_TRUE(local.SetBool(0, true, true));
    EXPECT_TRUE(item.m_marked.isEmpty());
    EXPECT_TRUE(item.m_changes.isEmpty());
    // Without the silent argument a local property does report its change. The step from true to
    // false is a real one, which it has to be for the owner to hear of it.
    EXPECT_TRUE(local.SetBool(0, false));
    ASSERT_EQ(item.m_changes.size(), 1);
    EXPECT_TRUE(item.m_changes[0].local);
    EXPECT_EQ(item.m_changes[0].id, 7);
    EXPECT_EQ(item.m_changes[0].value, QVariant(false));

    // The owner's write check gates shared writes only; no line of the property's own.
    item.m_changes.clear();
    item.m_canWrite = false;
    TestLogLines::TakeLevelAndText();
    // The write check also holds for silent writes, so silence is no way past it. The value stays
    // 3.
    EXPECT_FALSE(count.SetLong(0, 4));
    EXPECT_FALSE(count.SetLong(0, 4, true));
    qint32 n = 0;
    ASSERT_TRUE(count.GetLong(0, n));
    EXPECT_EQ(n, 3);
    // The local property was left at false above, so this is a real change and gives the single
    // record counted below, although the owner still refuses shared writes.
    EXPECT_TRUE(local.SetBool(0, true));
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().isEmpty());
    EXPECT_EQ(item.m_changes.size(), 1);

    // Reading a byte form notifies nobody.
    item.m_changes.clear();
    item.m_marked.clear();
    // The write check is still refusing at this point, yet the form is accepted: reading bytes
    // passes by both the check and the notification.
    EXPECT_TRUE(count.Deserialize(PropertyHex("01 00 01 00 09 00 00 00")));
    EXPECT_TRUE(item.m_changes.isEmpty());
    EXPECT_TRUE(item.m_marked.isEmpty());
}

TEST_F(PropertyTest, ResizeAddsZeroCellsAndFreesDroppedTexts)
{
    const QString key = QStringLiteral("PropertyValueString");
    const int deletedBefore = GetInstanceDeletedCount(key);
    C_TProperty text(5, nullptr, C_TProperty::TString, 3, true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(text.SetString(i, QString::number(i)));
    // Going from three cells to one frees the two dropped texts at once, without waiting for the
    // property to be destroyed.
    EXPECT_TRUE(text.Resize(1));
    EXPECT_EQ(GetInstanceDeletedCount(key) - deletedBefore, 2);
    // The cell that comes back is new and has no text; the "1" it once held is gone. The variable
    // starts as "none", so an untouched result can be recognised.
    EXPECT_TRUE(text.Resize(2));
    QString out = QStringLiteral("none");
    ASSERT_TRUE(text.GetString(1, out));
    EXPECT_EQ(out, QStringLiteral("none"));
    ASSERT_TRUE(text.GetString(0, out));
    EXPECT_EQ(out, QStringLiteral("0"));

    C_TProperty numbers(3, nullptr, C_TProperty::TLong, 1, true);
    ASSERT_TRUE(numbers.SetLong(0, 8));
    ASSERT_TRUE(numbers.Resize(3));
    // The old value stays in front and the new cells are zero: count 3, then 8, 0 and 0 in four
    // bytes each.
    EXPECT_EQ(numbers.Serialize(), PropertyHex("01 00 03 00 08 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST_F(PropertyTest, InstancesAreCounted)
{
    const QString key = QStringLiteral("C_TProperty");
    // The counters cover the whole process, so the test works with differences from these starting
    // values.
    const int made = GetInstanceCreatedCount(key);
    const int gone = GetInstanceDeletedCount(key);
    {
        C_TProperty a(1, nullptr, C_TProperty::TLong, 1, true);
        // The copy counts as an instance of its own, giving two created. The block ends before the
        // last check so that both have been destroyed by then.
        std::unique_ptr<C_TProperty> b(a.Clone());
        EXPECT_EQ(GetInstanceCreatedCount(key) - made, 2);
        EXPECT_EQ(GetInstanceDeletedCount(key) - gone, 0);
    }
    EXPECT_EQ(GetInstanceDeletedCount(key) - gone, 2);
}

// ---- dump -------------------------------------------------------------------------------

TEST_F(PropertyTest, DumpLine)
{
    C_TProperty margin(3, nullptr, C_TProperty::TLong, 2, true);
    ASSERT_TRUE(margin.SetLong(0, 7));
    ASSERT_TRUE(margin.SetLong(1, -3));
    C_TProperty pos(1, nullptr, C_TProperty::TDouble, 3, true);
    ASSERT_TRUE(pos.SetDouble(0, 3.7f));
    ASSERT_TRUE(pos.SetDouble(1, 100.0f));
    // Chosen for the number format: six significant digits turn 1234567 into 1.23457e+06, while
    // 100 is printed without decimals.
    ASSERT_TRUE(pos.SetDouble(2, 1234567.0f));
    C_TProperty flags(16, nullptr, C_TProperty::TBool, 1, true);
    ASSERT_TRUE(flags.SetBool(0, true));
    C_TProperty texts(61, nullptr, C_TProperty::TString, 2, true);
    // Cell 0 is left without a text and must appear as "value[0]=" with nothing behind it.
    ASSERT_TRUE(texts.SetString(1, QStringLiteral("Ann")));
    C_TProperty unlisted(9, nullptr, 8, 2, true);
    // The name has to be registered before the property below is built, since the property looks
    // it up once, in its constructor. With 36 characters it is longer than the column and is cut
    // to 30.
    ASSERT_EQ(C_TProperty::GeneratePropertyID(QStringLiteral("a_custom_name_longer_than_the_column")), 0x2967);
    C_TProperty custom(0x2967, nullptr, C_TProperty::TLong, 0, true);

    const struct {
        const C_TProperty& property;
        const char* line;
    } cases[] = {
        {margin, " name=PROPERTY_POSITION_MARGIN        type=TLong       size=2  value[0]=7  value[1]=-3"},
        {pos, " name=PROPERTY_POSITION_VALUE         type=TDouble     size=3  value[0]=3.7  value[1]=100"
              "  value[2]=1.23457e+06"},
        {flags, " name=PROPERTY_TEXT_ITALIC            type=TBool       size=1  value[0]=1"},
        {texts, " name=PROPERTY_USER_NAME              type=TString     size=2  value[0]=  value[1]=Ann"},
        {unlisted, " name=PROPERTY_ORIGIN_POSITION           type=UNKNOW     size=2 value=??? value=???"},
        {custom, " name=a_custom_name_longer_than_the_  type=TLong       size=0"},
    };
    for (const auto& c : cases) {
        // The leading mark shows that Dump() appends to the string it is given and does not
        // replace it.
        QString out = QStringLiteral("<");
        c.property.Dump(out);
        EXPECT_EQ(out, QStringLiteral("<") + QString::fromLatin1(c.line));
        EXPECT_EQ(out.mid(1, 36).size(), 36);
    }
}

// ---- bad input --------------------------------------------------------------------------

// The reader meets cut, flipped, raised and random forms: every answer is true or false,
// nothing is read outside the buffer (the sanitizer twin watches), and whatever was read
// writes a form of exactly its announced size that reads back equal.
TEST_F(PropertyTest, ReaderSurvivesCutFlippedAndRandomForms)
{
    // Starting forms for the damage below, one or more for each listed type and one of an unlisted
    // type. The last holds texts that are not valid UTF-8, so replacement characters come up even
    // before anything is changed.
    const QList<QByteArray> valid = {
        PropertyHex("04 00 02 00 02 00 61 62 00 00"), PropertyHex("02 00 02 00 00 00 c8 42 00 00 48 42"),
        PropertyHex("01 00 02 00 fe ff ff ff 04 03 02 01"), PropertyHex("03 00 03 00 00 01 00"), PropertyHex("07 00 03 00"),
        PropertyHex("04 00 01 00 03 00 e2 82 ac"), PropertyHex("04 00 03 00 01 00 c3 00 00 02 00 ff fe"),
    };
    // Whatever the reader answered, the property must be left in a state that can be written, with
    // the size it announces, and read again. After a refusal that state may be the old one or a
    // partly read one. The last step compares bytes and not IsEqual(), which would answer false
    // for a NaN made by a changed float.
    auto check = [](const QByteArray& bytes, C_TProperty& into) {
        const bool ok = into.Deserialize(bytes);
        if (bytes.size() < 4) {
            EXPECT_FALSE(ok);
        }
        const QByteArray written = into.Serialize();
        EXPECT_EQ(quint32(written.size()), into.GetSerializedSize());
        C_TProperty back(1, nullptr, C_TProperty::TUnset, 0, true);
        EXPECT_TRUE(back.Deserialize(written));
        EXPECT_EQ(back.Serialize(), written);
    };
    for (const QByteArray& form : valid) {
        // The range includes both ends: cut 0 is the empty form and the last cut is the whole one.
        // The target already holds a text, so a form of another type has something to drop.
        for (int cut = 0; cut <= form.size(); ++cut) {
            C_TProperty p(1, nullptr, C_TProperty::TString, 2, true);
            ASSERT_TRUE(p.SetString(0, QStringLiteral("old")));
            check(form.left(cut), p);
        }
        for (int at = 0; at < form.size(); ++at) {
            // The three masks flip the lowest bit, the highest bit and all bits of one byte, so
            // type, count, lengths and values are each hit at every position.
            for (char flip : {char(0x01), char(0x80), char(0xff)}) {
                QByteArray bytes = form;
                bytes[at] = char(bytes[at] ^ flip);
                C_TProperty p(1, nullptr, C_TProperty::TLong, 1, true);
                check(bytes, p);
            }
        }
        QByteArray raised = form;
        // Bytes 2 and 3 are the count, which becomes 65535 while the cell data stays as short as
        // before. The reader has to stop at the end of the data, not at the announced count.
        raised[2] = char(0xff);
        raised[3] = char(0xff);
        C_TProperty p(1, nullptr, C_TProperty::TUnset, 0, true);
        check(raised, p);
    }
    // A fixed seed gives the same sequence in each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    // One property serves all rounds, so each form is read over whatever type and cells the round
    // before left behind.
    C_TProperty reused(1, nullptr, C_TProperty::TString, 1, true);
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes = valid[int(random.bounded(valid.size()))];
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // One to four edits are applied: a byte is overwritten, the end is cut off, a byte is
            // added, or one of the first four bytes gets a value from 0 to 5. The last kind aims
            // at the header, where small numbers keep hitting listed types and short counts.
            switch (random.bounded(4)) {
            case 0: bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256)); break;
            case 1: bytes.truncate(int(random.bounded(bytes.size() + 1))); break;
            case 2: bytes.append(char(random.bounded(256))); break;
            default: bytes[int(random.bounded(qMin(4, bytes.size())))] = char(random.bounded(6)); break;
            }
            // A cut can remove everything. One byte is put back so that the next edit has a
            // position to pick; the empty form was already covered by the cuts above.
            if (bytes.isEmpty()) bytes.append(char(4));
        }
        check(bytes, reused);
    }
}

}  // namespace
