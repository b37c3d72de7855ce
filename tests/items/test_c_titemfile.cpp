// The item file: the write order and bytes of "item.nolu", its progress messages, the safe
// replacement of the old file, and the load with its checks, rejects and migrations.
#include "c_tcalltracerecorder.h"
#include "c_tclientsynchitem.h"
#include "c_tconnectionhost.h"
#include "c_tcontactserver.h"
#include "c_tcurrentsave.h"
#include "c_titemfileprobe.h"
#include "c_tsmallstack.h"
#include "c_tresourceimage.h"
#include "c_titemworld.h"
#include "c_tluabridge.h"
#include "c_trecordingadmingui.h"
#include "c_ttempfoldertest.h"
#include "tguimessagecodes.h"
#include "tpropertyids.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTemporaryDir>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

constexpr quint32 kUser = 0x42;
constexpr quint32 kBlock = 3355443;

// The records of an item file after its version line: (length, bytes) pairs as written.
QList<QByteArray> FileRecords(const QByteArray& file, QByteArray* versionLine = nullptr)
{
    const int end = file.indexOf('\n');
    if (versionLine) *versionLine = file.left(end + 1);
    QList<QByteArray> records;
    int p = end + 1;
    while (p + 2 <= file.size()) {
        const int length = quint8(file[p]) | (quint8(file[p + 1]) << 8);
        records << file.mid(p + 2, length);
        p += 2 + length;
    }
    return records;
}

quint32 RecordId(const QByteArray& record)
{
    return quint32(quint8(record[1])) | (quint32(quint8(record[2])) << 8) | (quint32(quint8(record[3])) << 16)
           | (quint32(quint8(record[4])) << 24);
}

QByteArray U16(int value)
{
    QByteArray bytes;
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
    return bytes;
}

QByteArray FileOf(const QByteArray& version, const QList<QByteArray>& records)
{
    QByteArray bytes = version;
    for (const QByteArray& record : records) bytes += U16(record.size()) + record;
    return bytes;
}

}  // namespace

class ItemFile : public C_TItemWorld
{
protected:
    void SetUp() override
    {
        C_TItemWorld::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + "/";
        SetLocalUser(kUser, 0);
        MakeScenes();
        m_main->AttachGUI(&m_gui);
        m_gui.m_calls.clear();
        Log();
    }
    void TearDown() override { m_main->AttachGUI(nullptr); }

    // A saveable item under a parent, free, at a position.
    C_TItem* Saved(quint32 id, quint32 parent, quint8 type = 0, const QString& className = QStringLiteral("Card"),
                   float z = 10.0f)
    {
        C_TItem* item = Make(id, type, 0, className);
        EXPECT_TRUE(item->SetParentID(parent));
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {1.0f, 2.0f, z, 0.0f});
        return item;
    }
    QByteArray ItemFileBytes() const { return TestSupport::ReadFile(m_folder + "item.nolu"); }
    QStringList Progress() const
    {
        QStringList texts;
        for (const auto& call : m_gui.Messages(TGuiMessage::CORE_PROGRESS)) {
            EXPECT_EQ(call.value, 0);
            texts << call.text;
        }
        return texts;
    }
    void WriteItemFile(const QByteArray& bytes) const { TestSupport::WriteFile(m_folder + "item.nolu", bytes); }
    // The package's TLoadItem notes its arguments and answers false for the listed ids.
    void ScriptLoadItem(const QString& rejectedIds = QString())
    {
        lua_State* L = I_TPackageManager::Get()->GetCurrentPackage()->GetScriptBridge()->GetLuaState();
        ASSERT_NE(L, nullptr);
        const QString script = QStringLiteral(
                                   "LOADS = {} REJECT = {%1}\n"
                                   "function TLoadItem(id, kind, text)\n"
                                   "  LOADS[#LOADS + 1] = id .. ',' .. kind .. ',' .. text\n"
                                   "  for _, r in ipairs(REJECT) do if r == id then return false end end\n"
                                   "  return true\n"
                                   "end")
                                   .arg(rejectedIds);
        ASSERT_EQ(luaL_dostring(L, script.toUtf8().constData()), LUA_OK);
    }
    QStringList ScriptLoads() const
    {
        lua_State* L = I_TPackageManager::Get()->GetCurrentPackage()->GetScriptBridge()->GetLuaState();
        QStringList loads;
        lua_getglobal(L, "LOADS");
        const int n = int(lua_rawlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            loads << QString::fromUtf8(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return loads;
    }
    QStringList InfoLines(const QString& prefix)
    {
        QStringList out;
        for (const QString& line : Log())
            if (line.contains(prefix)) out << line;
        return out;
    }

    QTemporaryDir m_dir{TestSupport::HomeDir() + "/save-XXXXXX"};
    QString m_folder;
    C_TRecordingAdminGUI m_gui;
};

// ---- save -------------------------------------------------------------------------------------

TEST_F(ItemFile, AnEmptyTableWritesTheVersionLineAndTwoProgressMessages)
{
    Make(C_TItem::ItemReferencer, 0, 0, QStringLiteral("Referencer"));
    TestSupport::TraceClear();
    EXPECT_TRUE(m_manager->Save(m_folder));
    EXPECT_EQ(ItemFileBytes(), QByteArray("5.2\n"));
    EXPECT_EQ(Progress(), (QStringList{"0#|:|~0", "0#|:|~0"}));
    EXPECT_TRUE(QFile::exists(m_folder + "property.nolu"));
    const QStringList trace = TestSupport::Trace();
    const int property = trace.indexOf("C_TSaveManager::UpdateHashFile(" + m_folder + "property.nolu)");
    const int items = trace.indexOf("C_TSaveManager::UpdateHashFile(" + m_folder + "item.nolu)");
    EXPECT_GE(property, 0);
    EXPECT_GT(items, property);
}

// Ancestors first whatever the ids, link lines last; the clean-up lines in order.
TEST_F(ItemFile, RecordsFollowTheirAncestorsAndLinkLinesComeLast)
{
    C_TItem* link = Saved(kBlock, 50, C_TItem::TypeLinkline, QStringLiteral("Link"));
    C_TItem* child = Saved(kBlock + 1, kBlock + 7);
    C_TItem* parent = Saved(kBlock + 7, 50);
    ASSERT_TRUE(child->SetParentID(kBlock + 7));
    Log();
    ASSERT_TRUE(m_manager->Save(m_folder));

    QByteArray version;
    const QList<QByteArray> records = FileRecords(ItemFileBytes(), &version);
    EXPECT_EQ(version, QByteArray("5.2\n"));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0], parent->SerializeFullRecord());
    EXPECT_EQ(records[1], child->SerializeFullRecord());
    EXPECT_EQ(records[2], link->SerializeFullRecord());
    EXPECT_EQ(Progress(), (QStringList{"0#|:|~3", "1#|:|~3", "2#|:|~3", "3#|:|~3", "3#|:|~3"}));

    QStringList cleaned;
    for (const QString& line : Log())
        if (line.startsWith("LOG1 C_TItemManager::Save()")) cleaned << line;
    ASSERT_NE(m_manager->GetHistory(), nullptr);
    EXPECT_EQ(cleaned, (QStringList{"LOG1 C_TItemManager::Save() History cleaned.",
                                    "LOG1 C_TItemManager::Save() Trashes cleaned.",
                                    "LOG1 C_TItemManager::Save() Deleted items cleaned."}));
}

// Property 91 brings its target and the target's ancestors first; an item naming a missing
// item and an item out of the scene are not written.
TEST_F(ItemFile, LinkTargetsAndTheirAncestorsComeFirstAndBrokenItemsStayOut)
{
    C_TItem* namer = Saved(kBlock + 1, 50);
    Longs(namer, TPropertyId::PROPERTY_LINK_TARGET, {qint32(kBlock + 9)});
    C_TItem* targetParent = Saved(kBlock + 8, 51);
    C_TItem* target = Saved(kBlock + 9, kBlock + 8);
    C_TItem* dangling = Saved(kBlock + 2, 50);
    Longs(dangling, TPropertyId::PROPERTY_LINK_TARGET, {qint32(kBlock + 500)});
    Saved(kBlock + 3, C_TItem::ItemHiddenParent);  // out of the scene
    Saved(kBlock + 4, kBlock + 3);                 // below it: out too
    Make(kBlock + 5, 0, 0, QString())->SetParentID(50);  // no class: not saved

    ASSERT_TRUE(m_manager->Save(m_folder));
    const QList<QByteArray> records = FileRecords(ItemFileBytes());
    QList<quint32> ids;
    for (const QByteArray& record : records) ids << RecordId(record);
    EXPECT_EQ(ids, (QList<quint32>{kBlock + 8, kBlock + 9, kBlock + 1}));
    EXPECT_EQ(records[0], targetParent->SerializeFullRecord());
    EXPECT_EQ(records[1], target->SerializeFullRecord());
    // The items out of the scene are gone from the table.
    EXPECT_FALSE(m_manager->ItemExists(kBlock + 3));
    EXPECT_FALSE(m_manager->ItemExists(kBlock + 4));
    EXPECT_TRUE(m_manager->ItemExists(kBlock + 5));
}

// A record that cannot carry its length is left out with an error line; the others load.
TEST_F(ItemFile, ARecordOverTheLengthFieldIsLeftOutAndTheRestLoads)
{
    Saved(kBlock, 50);
    C_TItem* big = Saved(kBlock + 1, 50);
    Texts(big, 300, {QString(40000, QLatin1Char('a'))});
    Texts(big, 301, {QString(40000, QLatin1Char('b'))});
    Saved(kBlock + 2, 50);
    Log();
    EXPECT_FALSE(m_manager->Save(m_folder));
    EXPECT_TRUE(TestSupport::AnyLineContains(Log(), QStringLiteral("C_TItemManager::Save() > item %1 left out of the item file").arg(kBlock + 1)));

    C_TItemManager fresh(m_resources, nullptr);
    for (quint32 id = 50; id <= 52; ++id) fresh.AddItem(new C_TItem(&fresh, id));
    EXPECT_TRUE(fresh.Load(m_folder));
    EXPECT_NE(fresh.GetTableItem(kBlock), nullptr);
    EXPECT_EQ(fresh.GetTableItem(kBlock + 1), nullptr);
    EXPECT_NE(fresh.GetTableItem(kBlock + 2), nullptr);
    fresh.Clear();
}

// A full disk half way: the old file stays byte for byte and the save answers false.
TEST_F(ItemFile, AFailedWriteLeavesTheOldFileWhole)
{
    for (quint32 i = 0; i < 5; ++i) Saved(kBlock + i, 50);
    ASSERT_TRUE(m_manager->Save(m_folder));
    const QByteArray before = ItemFileBytes();
    ASSERT_EQ(FileRecords(before).size(), 5);

    Saved(kBlock + 5, 50);
    TestSupport::TraceClear();
    TestSupport::FailItemFileWritesAfter(3);  // the version line and two records
    EXPECT_FALSE(m_manager->Save(m_folder));
    EXPECT_EQ(ItemFileBytes(), before);
    EXPECT_EQ(TestSupport::TraceCount("C_TSaveManager::UpdateHashFile(" + m_folder + "item.nolu)"), 0);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), (QStringList{"item.nolu", "property.nolu"}));
}

// A folder that cannot be written: false, and nothing is made.
TEST_F(ItemFile, SaveIntoAMissingFolderAnswersFalse)
{
    Saved(kBlock, 50);
    EXPECT_FALSE(m_manager->Save(m_folder + "missing/"));
    EXPECT_FALSE(QFile::exists(m_folder + "missing"));
}

// A cycle sent by peers and a chain too long for a small stack to walk by recursion: Save
// returns and writes each record once. The chain's ids fall from its top down, so that the
// walks, which follow the ids, meet its deepest item first and go up the whole chain.
TEST_F(ItemFile, CyclesAndLongChainsAreWrittenOnceEach)
{
    C_TItem* a = Saved(kBlock, 50);
    C_TItem* b = Saved(kBlock + 1, kBlock);
    // A under B as a peer's record would put it: straight into the record reader.
    C_TItem copy(nullptr, 0);
    ASSERT_TRUE(copy.Deserialize(a->SerializeFullRecord()));
    ASSERT_TRUE(copy.SetParentID(kBlock + 1));
    ASSERT_TRUE(a->Deserialize(copy.SerializeFullRecord()));
    ASSERT_EQ(a->GetParentID(), kBlock + 1);
    ASSERT_EQ(b->GetParentID(), kBlock);

    constexpr quint32 kChain = C_TSmallStack::kDeepChain;
    quint32 parent = 51;
    for (quint32 i = kChain; i-- > 0;) {
        Saved(kBlock + 10 + i, parent);
        parent = kBlock + 10 + i;
    }
    bool saved = false;
    ASSERT_TRUE(C_TSmallStack::Run([&] { saved = m_manager->Save(m_folder); }));
    EXPECT_TRUE(saved);
    const QList<QByteArray> records = FileRecords(ItemFileBytes());
    QList<quint32> ids;
    for (const QByteArray& record : records) ids << RecordId(record);
    // The cycle never reaches a scene: out of the scene, dropped.
    EXPECT_FALSE(ids.contains(kBlock));
    EXPECT_FALSE(ids.contains(kBlock + 1));
    ASSERT_EQ(ids.size(), int(kChain));
    // From the top down.
    for (quint32 i = 0; i < kChain; ++i) ASSERT_EQ(ids[int(i)], kBlock + 10 + kChain - 1 - i);
}

// ---- load -------------------------------------------------------------------------------------

// Save, then Load into a fresh manager: the same full records, the items free.
TEST_F(ItemFile, ASavedTableLoadsBackByteForByte)
{
    QList<C_TItem*> items{Saved(kBlock + 3, 50), Saved(kBlock + 1, kBlock + 3),
                          Saved(kBlock + 2, kBlock + 3, C_TItem::TypeLinkline)};
    Longs(items[1], 300, {1, 2, 3});
    Texts(items[1], 301, {QStringLiteral("h\u00e9llo")});
    items[0]->SetFlag(C_TItem::FLAG_MOVE, true);
    QMap<quint32, QByteArray> before;
    for (C_TItem* item : items) before.insert(item->GetID(), item->SerializeFullRecord());
    ASSERT_TRUE(m_manager->Save(m_folder));

    C_TItemManager fresh(m_resources, nullptr);
    for (quint32 id = 50; id <= 65; ++id) fresh.AddItem(new C_TItem(&fresh, id));
    ASSERT_TRUE(fresh.Load(m_folder));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        C_TItem* loaded = fresh.GetTableItem(it.key());
        ASSERT_NE(loaded, nullptr) << it.key();
        EXPECT_EQ(loaded->GetOwner(), 0u);
        EXPECT_EQ(loaded->SerializeFullRecord(), it.value()) << it.key();
    }
    fresh.Clear();
}

TEST_F(ItemFile, LoadLogsTheVersionAndCallsTheScriptAndTheContactServerAroundTheItems)
{
    C_TItem* typed = Saved(kBlock, 50);
    Longs(typed, I_TProperty::PROPERTY_TYPE, {7});
    ASSERT_TRUE(m_manager->Save(m_folder));
    m_manager->RemoveItem(kBlock);
    m_manager->ProcessPendingItems();
    ScriptLoadItem();
    C_TContactServer::CreateMyContactServer("CR-test", 0x7f000001, {9200});
    TestSupport::TraceClear();
    Log();

    EXPECT_TRUE(m_manager->Load(m_folder));
    EXPECT_TRUE(Log().contains(QStringLiteral("LOG1 C_TItemManager::Load() version 5.2")));
    EXPECT_EQ(ScriptLoads(), (QStringList{"0,0,5.2", QStringLiteral("%1,7,5.2").arg(kBlock)}));
    QStringList contact;
    for (const QString& entry : TestSupport::Trace())
        if (entry.startsWith("C_TContactServer::") || entry.startsWith("C_TRendererView2DM::LoadView")) contact << entry;
    EXPECT_EQ(contact, (QStringList{"C_TContactServer::Update", "C_TContactServer::SendPendingMessages",
                                    "C_TRendererView2DM::LoadView(" + m_folder + ")", "C_TContactServer::Update",
                                    "C_TContactServer::SendPendingMessages"}));
    ASSERT_NE(m_manager->GetTableItem(kBlock), nullptr);
    EXPECT_EQ(m_manager->GetTableItem(kBlock)->GetOwner(), 0u);
    C_TContactServer::Release(true);
}

// Items lying in a hand come back on the table; a missing parent becomes scene 52.
TEST_F(ItemFile, LoadPutsHandItemsOnTheTableAndOrphansUnderScene52)
{
    C_TItem* source = new C_TItem(nullptr, kBlock);
    source->SetClass(QStringLiteral("Card"));
    const struct
    {
        quint32 id;
        float z;
        quint32 parent;
        float expectedZ;
        quint32 expectedParent;
    } rows[] = {
        {kBlock, 268431344.0f, 50, 50000.0f, 50},
        {kBlock + 1, 300000000.0f, 50, 50000.0f, 50},
        {kBlock + 2, 268431000.0f, 51, 268431000.0f, 51},
        {kBlock + 3, 5.0f, kBlock + 900, 5.0f, 52},
    };
    QList<QByteArray> records;
    for (const auto& row : rows) {
        C_TItem item(nullptr, row.id);
        item.SetClass(QStringLiteral("Card"));
        item.SetParentID(row.parent);
        C_TProperty* position = item.CreateProperty(1, I_TProperty::TDouble, 4, false);
        position->SetDouble(2, row.z, true);
        records << item.SerializeFullRecord();
    }
    delete source;
    WriteItemFile(FileOf("5.2\n", records));
    EXPECT_TRUE(m_manager->Load(m_folder));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        C_TItem* item = m_manager->GetTableItem(row.id);
        ASSERT_NE(item, nullptr);
        float x, y, z, angle;
        ASSERT_TRUE(item->GetPosAngle(x, y, z, angle));
        EXPECT_EQ(z, row.expectedZ);
        EXPECT_EQ(item->GetParentID(), row.expectedParent);
        EXPECT_EQ(item->GetOwner(), 0u);
    }
}

// A spline drawn on a scene is loaded, then dropped; a typed item that TLoadItem rejects is
// discarded with its children and dropped.
TEST_F(ItemFile, LoadDropsSceneSplinesAndTheItemsTheScriptRejects)
{
    Saved(kBlock, 50, C_TItem::TypeSpline, QString());
    C_TItem* typed = Saved(kBlock + 1, 50);
    Longs(typed, I_TProperty::PROPERTY_TYPE, {3});
    Saved(kBlock + 2, kBlock + 1);  // a child of the rejected one
    Saved(kBlock + 3, kBlock + 2, C_TItem::TypeSpline, QString());  // a spline on an item: kept
    Saved(kBlock + 4, 50);
    ASSERT_TRUE(m_manager->Save(m_folder));
    ASSERT_EQ(FileRecords(ItemFileBytes()).size(), 5);
    for (quint32 i = 0; i < 5; ++i) m_manager->RemoveItem(kBlock + i);
    m_manager->ProcessPendingItems();
    m_manager->DeletePendingItems();
    ScriptLoadItem(QString::number(kBlock + 1));

    EXPECT_TRUE(m_manager->Load(m_folder));
    EXPECT_EQ(ScriptLoads(), (QStringList{"0,0,5.2", QStringLiteral("%1,3,5.2").arg(kBlock + 1)}));
    EXPECT_EQ(m_manager->GetTableItem(kBlock), nullptr);
    EXPECT_EQ(m_manager->GetTableItem(kBlock + 1), nullptr);
    ASSERT_NE(m_manager->GetTableItem(kBlock + 2), nullptr);
    EXPECT_TRUE(m_manager->GetTableItem(kBlock + 2)->IsDiscarded());
    EXPECT_NE(m_manager->GetTableItem(kBlock + 3), nullptr);
    ASSERT_NE(m_manager->GetTableItem(kBlock + 4), nullptr);
    EXPECT_FALSE(m_manager->GetTableItem(kBlock + 4)->IsDiscarded());
}

// "OnMigrate" answers false: the item is dropped; true or no method: kept, and the method
// gets the version line.
TEST_F(ItemFile, OnMigrateDecidesForItemsWithoutAType)
{
    // The three classes: no method, "OnMigrate" answering false, answering true.
    const QString classes[] = {QStringLiteral("Plain"), QStringLiteral("Dropped"), QStringLiteral("Kept")};
    lua_State* L = I_TPackageManager::Get()->GetCurrentPackage()->GetScriptBridge()->GetLuaState();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_dostring(L, "LOADS = {}\n"
                               "function OLK.SynchObject.Dropped:OnMigrate(v) LOADS[#LOADS + 1] = self:GetID() .. ',' .. v return false end\n"
                               "function OLK.SynchObject.Kept:OnMigrate(v) LOADS[#LOADS + 1] = self:GetID() .. ',' .. v return true end"),
              LUA_OK);
    QList<QByteArray> records;
    for (quint32 i = 0; i < 3; ++i) {
        C_TItem item(nullptr, kBlock + i);
        item.SetClass(classes[i]);
        item.SetParentID(50);
        records << item.SerializeFullRecord();
    }
    WriteItemFile(FileOf("4.1\n", records));
    // The load reads the records into the items it already holds, whose script objects
    // carry their class's methods.
    for (quint32 i = 0; i < 3; ++i) {
        C_TItem* item = Make(kBlock + i, 0, 0, classes[i]);
        item->SetParentID(50);
        ASSERT_NE(item->GetSynchObject(true), nullptr);
    }
    EXPECT_TRUE(m_manager->Load(m_folder));
    EXPECT_EQ(ScriptLoads(), (QStringList{QStringLiteral("%1,4.1").arg(kBlock + 1), QStringLiteral("%1,4.1").arg(kBlock + 2)}));
    EXPECT_NE(m_manager->GetTableItem(kBlock), nullptr);
    EXPECT_EQ(m_manager->GetTableItem(kBlock + 1), nullptr);
    EXPECT_NE(m_manager->GetTableItem(kBlock + 2), nullptr);
}

// ---- bad input ------------------------------------------------------------------------------

// Each damaged file: its result, and the well-formed records around the damage still load.
TEST_F(ItemFile, DamagedFilesLoadWhatTheyCanAndAnswerFalse)
{
    const auto record = [](quint32 id) {
        C_TItem item(nullptr, id);
        item.SetClass(QStringLiteral("Card"));
        item.SetParentID(50);
        return item.SerializeFullRecord();
    };
    const QByteArray a = record(kBlock), b = record(kBlock + 1);
    QByteArray foreignForm = record(kBlock + 2);
    foreignForm[0] = char(7);  // an unknown form: its first four bytes are not this id
    const struct
    {
        const char* name;
        QByteArray file;
        bool result;
        QList<quint32> present;
    } rows[] = {
        {"whole", FileOf("5.2\n", {a, b}), true, {kBlock, kBlock + 1}},
        {"empty record", FileOf("5.2\n", {a, QByteArray(), b}), false, {kBlock, kBlock + 1}},
        {"record too short for its id", FileOf("5.2\n", {a, QByteArray("\x03\x01\x02\x03", 4), b}), false, {kBlock, kBlock + 1}},
        {"oldest form too short", FileOf("5.2\n", {a, QByteArray("\x09\x01\x02", 3), b}), false, {kBlock, kBlock + 1}},
        {"unknown form", FileOf("5.2\n", {a, foreignForm, b}), false, {kBlock, kBlock + 1}},
        {"record that does not read", FileOf("5.2\n", {a, record(kBlock + 5).left(20), b}), false, {kBlock, kBlock + 1}},
        {"existing item's record that does not read", FileOf("5.2\n", {a, a.left(20), b}), true, {kBlock, kBlock + 1}},
        {"id 0", FileOf("5.2\n", {a, record(0), b}), false, {kBlock, kBlock + 1}},
        {"system id", FileOf("5.2\n", {a, record(51), b}), false, {kBlock, kBlock + 1}},
        {"local id", FileOf("5.2\n", {a, record(406008603), b}), false, {kBlock, kBlock + 1}},
        {"length past the end", FileOf("5.2\n", {a}) + U16(5000) + b, false, {kBlock}},
        {"duplicate id", FileOf("5.2\n", {a, a, b}), true, {kBlock, kBlock + 1}},
        {"no version", FileOf("not a version\n", {a}), true, {kBlock}},
        {"version line only", QByteArray("5.2\n"), true, {}},
        {"empty file", QByteArray(), true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteItemFile(row.file);
        const QMap<quint32, QByteArray> scene50{{50, m_manager->GetTableItem(50)->SerializeFullRecord()},
                                                {51, m_manager->GetTableItem(51)->SerializeFullRecord()}};
        EXPECT_EQ(m_manager->Load(m_folder), row.result);
        for (quint32 id : row.present) EXPECT_NE(m_manager->GetTableItem(id), nullptr) << id;
        QList<quint32> loaded;
        for (quint32 id : m_manager->GetItemIDs())
            if (id > 1024) loaded << id;
        EXPECT_EQ(loaded, row.present);
        EXPECT_FALSE(m_manager->ItemExists(0));
        EXPECT_FALSE(m_manager->ItemExists(406008603));
        EXPECT_EQ(m_manager->GetTableItem(51)->SerializeFullRecord(), scene50.value(51));
        for (quint32 id : loaded) m_manager->RemoveItem(id);
        m_manager->ProcessPendingItems();
        m_manager->DeletePendingItems();
    }
}

TEST_F(ItemFile, AMissingFileOrAFolderInItsPlaceChangesNothing)
{
    const QList<quint32> before = m_manager->GetItemIDs();
    EXPECT_FALSE(m_manager->Load(m_folder));
    ASSERT_TRUE(QDir(m_folder).mkdir("item.nolu"));
    EXPECT_FALSE(m_manager->Load(m_folder));
    EXPECT_EQ(m_manager->GetItemIDs(), before);
}

// A valid file cut at every length: every whole record before the cut loads; three or more
// bytes of a cut record make the load fail, one or two end the walk.
TEST_F(ItemFile, AFileCutAtEveryLengthKeepsItsWholeRecords)
{
    QList<QByteArray> records;
    for (quint32 i = 0; i < 3; ++i) {
        C_TItem item(nullptr, kBlock + i);
        item.SetClass(QStringLiteral("Card"));
        item.SetParentID(50);
        C_TProperty* p = item.CreateProperty(300, I_TProperty::TLong, 1, false);
        p->SetLong(0, qint32(i), true);
        records << item.SerializeFullRecord();
    }
    const QByteArray whole = FileOf("5.2\n", records);
    QList<int> ends;  // where each record ends
    int at = 4;
    for (const QByteArray& r : records) ends << (at += 2 + r.size());
    for (int cut = 4; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        WriteItemFile(whole.left(cut));
        int wholeRecords = 0;
        int start = 4;
        while (wholeRecords < ends.size() && ends[wholeRecords] <= cut) start = ends[wholeRecords++];
        const int left = cut - start;
        ASSERT_EQ(m_manager->Load(m_folder), left < 3);
        QList<quint32> loaded;
        for (quint32 id : m_manager->GetItemIDs())
            if (id > 1024) loaded << id;
        QList<quint32> expected;
        for (int i = 0; i < wholeRecords; ++i) expected << kBlock + quint32(i);
        ASSERT_EQ(loaded, expected);
        for (quint32 id : loaded) m_manager->RemoveItem(id);
        m_manager->ProcessPendingItems();
        m_manager->DeletePendingItems();
    }
}

// ---- migrations -----------------------------------------------------------------------------

TEST_F(ItemFile, OldFilesMigrateLocalResourceIdsAndTheSpriteColour)
{
    // An old local id carries its checksum as (id mod 65536) - 13083.
    const quint32 oldId = 65536u * 6300u + 13083u + 0x1234u;
    C_TResourceManagerProbe::SetMigratedLocalID(*m_resources, 0x1234, 0xABCDEF);
    const quint32 newId = 406008603u + 0xABCDEFu;
    const auto sprite = [&](quint32 id, qint32 resource) {
        C_TItem item(nullptr, id);
        item.SetClass(QStringLiteral("Card"));
        item.SetParentID(50);
        item.CreateProperty(19, I_TProperty::TLong, 4, false);
        C_TProperty* p = item.CreateProperty(5, I_TProperty::TLong, 2, false);
        p->SetLong(0, resource, true);
        p->SetLong(1, 7, true);
        QByteArray bytes = item.SerializeFullRecord();
        bytes[5] = char(C_TItem::TypeSprite);
        return bytes;
    };
    const struct
    {
        const char* version;
        qint32 expectedResource;
        bool keepsColour;
    } rows[] = {
        {"2.0", qint32(newId), false},
        {"2.7", qint32(newId), true},
        {"3.6", qint32(oldId), false},
        {"3.7", qint32(oldId), true},
        {"4.0", qint32(oldId), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        WriteItemFile(FileOf(QByteArray(row.version) + "\n", {sprite(kBlock, qint32(oldId))}));
        Log();
        m_manager->Load(m_folder);
        C_TItem* item = m_manager->GetTableItem(kBlock);
        ASSERT_NE(item, nullptr);
        qint32 resource = 0;
        ASSERT_TRUE(item->FindProperty(5)->GetLong(0, resource));
        EXPECT_EQ(resource, row.expectedResource);
        EXPECT_EQ(item->FindProperty(19) != nullptr, row.keepsColour);
        const bool migrated = TestSupport::AnyLineContains(Log(), QStringLiteral("LOG3 Migrate item resource from %1 to %2").arg(oldId).arg(newId));
        EXPECT_EQ(migrated, row.expectedResource == qint32(newId));
        m_manager->RemoveItem(kBlock);
        m_manager->ProcessPendingItems();
        m_manager->DeletePendingItems();
    }
}

TEST_F(ItemFile, MigrateResourceIdFollowsTheFileVersion)
{
    C_TResourceManagerProbe::SetMigratedLocalID(*m_resources, 100, 5);
    const quint32 known = 13083u + 100u + 65536u * 7000u;  // checksum 100
    const struct
    {
        quint32 id, major, minor, expected;
    } rows[] = {
        {known, 2, 0, 406008603u + 5u},
        {known, 1, 4, 406008603u + 5u},
        {known - 9, 0, 9, 406008603u + 5u},  // major 0 minor 9 first gains 9
        {137573250, 0, 9, 0},                // too low for a minor-9 id
        {known + 1, 2, 0, 0},                // an unknown checksum
        {known, 3, 2, known},
        {known, 4, 0, 0},
        {known, 5, 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2.%3").arg(row.id).arg(row.major).arg(row.minor).toStdString());
        EXPECT_EQ(m_manager->MigrateResourceID(row.id, row.major, row.minor, 0), row.expected);
    }
    Log();
    m_manager->MigrateResourceID(known + 1, 2, 0, 0);
    EXPECT_TRUE(Log().contains(QStringLiteral("ERROR C_TResourceManager::GetMigratedLocalID(65) unknown CRC16")));
}

// ---- a copy on a save worker, and the unplugged open ------------------------------------------

// The copy's save runs on a worker thread: its progress goes through the queued call, and
// the items it drops leave the live table, its scene objects and its resources alone.
TEST_F(ItemFile, SaveOnACopyRunsOnAWorkerAndLeavesTheLiveTableAlone)
{
    const quint32 image = SharedPicture(4, 4);
    Saved(kBlock, 50);
    C_TItem* trashed = Saved(kBlock + 1, C_TItem::ItemHiddenParent, C_TItem::TypeSprite);
    Longs(trashed, I_TProperty::PROPERTY_RESSOURCE_VALUE, {qint32(image)});
    C_TItem* shown = Saved(kBlock + 2, 50, C_TItem::TypeSprite);
    Longs(shown, I_TProperty::PROPERTY_RESSOURCE_VALUE, {qint32(image)});
    m_manager->ProcessPendingItems(true);
    const QList<quint32> liveIds = m_manager->GetItemIDs();
    const QStringList objects = SceneObjectStates();
    ASSERT_FALSE(objects.isEmpty());
    C_TItemManager* copy = m_manager->Clone(m_resources);
    ASSERT_NE(copy, nullptr);
    TestSupport::TraceClear();
    m_gui.m_calls.clear();

    bool saved = false;
    QThread* worker = QThread::create([&] {
        saved = copy->Save(m_folder);
        delete copy;
    });
    worker->start();
    ASSERT_TRUE(worker->wait(60000));
    delete worker;
    QCoreApplication::processEvents();  // the worker's messages reach the GUI on its own thread

    EXPECT_TRUE(saved);
    const auto progress = m_gui.Messages(TGuiMessage::CORE_PROGRESS);
    ASSERT_EQ(progress.size(), 4);  // 0, 1, 2 of 2 and the last
    for (const auto& call : progress) EXPECT_EQ(call.operation, QStringLiteral("MessageFromCoreForceAsynch"));
    QList<quint32> written;
    for (const QByteArray& record : FileRecords(ItemFileBytes())) written << RecordId(record);
    EXPECT_EQ(written, (QList<quint32>{kBlock, kBlock + 2}));
    EXPECT_EQ(m_manager->GetItemIDs(), liveIds);
    EXPECT_EQ(SceneObjectStates(), objects);
    EXPECT_TRUE(m_resources->HasResource(image));
}

// Loaded items wait in the publish list, free; a spline drawn on a scene never gets there.
TEST_F(ItemFile, LoadedItemsWaitToBePublished)
{
    Saved(kBlock, 50);
    Saved(kBlock + 1, 50, C_TItem::TypeSpline, QString());
    Saved(kBlock + 2, kBlock);
    ASSERT_TRUE(m_manager->Save(m_folder));
    for (quint32 i = 0; i < 3; ++i) m_manager->RemoveItem(kBlock + i);
    m_manager->ProcessPendingItems();
    m_manager->DeletePendingItems();
    ASSERT_TRUE(m_manager->GetPublishList().isEmpty());

    EXPECT_TRUE(m_manager->Load(m_folder));
    EXPECT_EQ(m_manager->GetPublishList(), (QList<quint32>{kBlock, kBlock + 2}));
    EXPECT_FALSE(m_manager->ItemExists(kBlock + 1));
    for (quint32 id : {kBlock, kBlock + 2}) EXPECT_EQ(m_manager->GetTableItem(id)->GetOwner(), 0u);
}

// Logging in on channel 0 unplugged, with a current save to load: the resources are read
// before the items (whose load begins with the view file), and the items come back free;
// nothing reaches the network, and an acquire takes effect at once for the local user.
TEST_F(ItemFile, TheUnpluggedLoginReadsTheResourcesBeforeTheItems)
{
    Saved(kBlock, 50, C_TItem::TypeLayer);
    ASSERT_TRUE(m_manager->Save(m_folder));
    m_manager->RemoveItem(kBlock);
    m_manager->ProcessPendingItems();
    m_manager->DeletePendingItems();

    C_TCurrentSave save;
    save->m_loadTable = 1;
    save->m_folder = m_folder;
    m_main->SetUnpluggedMode(true);
    SetLocalUser(1, 0);
    C_TConnectionHost::Set(nullptr);  // the client's own host opens the table
    I_TNetworkServer* channel = I_TServersManager::Get()->GetNetwork(TChannel::kLogical);
    ASSERT_NE(channel, nullptr);
    TestSupport::TraceClear();
    EXPECT_TRUE(channel->LogToSession(QStringLiteral("token"), QString()));

    const QStringList trace = TestSupport::Trace();
    const int resources = trace.indexOf("C_TResourceManager::Load(" + m_folder + ")");
    const int view = trace.indexOf("C_TRendererView2DM::LoadView(" + m_folder + ")");
    const int items = trace.indexOf("C_TItemManager::Load(" + m_folder + ")");
    ASSERT_GE(resources, 0);
    EXPECT_GT(items, resources) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(view, items);
    EXPECT_EQ(trace.count("C_TResourceManager::Load(" + m_folder + ")"), 1);
    C_TItem* item = m_manager->GetTableItem(kBlock);
    ASSERT_NE(item, nullptr);
    m_manager->ProcessPendingItems(true);
    EXPECT_NE(item->GetSceneObject(), nullptr);
    EXPECT_EQ(item->GetOwner(), 0u);
    C_TClientSynchItem* exchange = C_TClientSynchItem::GetInstance();
    ASSERT_NE(exchange, nullptr);
    EXPECT_TRUE(exchange->AskAcquire(kBlock));
    EXPECT_EQ(item->GetOwner(), 1u);
}
