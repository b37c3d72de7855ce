// The script class "Sharedfile" as the shared-file events use it: the object a script builds
// on a file resource becomes that resource's script object (a later one takes over), each
// file event calls its method with its arguments, and a method that is not there, or a
// resource that is not a file, gets nothing. The resource owns the object: deleting either
// side first touches nothing freed.
#include "c_olksharedfile.h"
#include "c_tluabridgetest.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

namespace OlkSharedFileTest {

using E = TScriptEvent::Type;

class C_TSharedFileTest : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();  // the resource manager that holds the files
        m_resources = m_main->GetResourceManager();
        ASSERT_NE(m_resources, nullptr);
        ASSERT_TRUE(InitWith("function TInitLocal() end\n"
                             "function Args(...)\n"
                             "  local parts = {}\n"
                             "  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end\n"
                             "  return table.concat(parts, ',')\n"
                             "end\n"
                             "-- A file class whose listed methods note their calls, after the object's tag.\n"
                             "function FileClass(className, names)\n"
                             "  local F = OLK.Sharedfile[className]\n"
                             "  for _, name in ipairs(names) do\n"
                             "    F[name] = function(self, ...) OLK.Test.Note(self.tag .. name .. '(' .. Args(...) .. ')') return true end\n"
                             "  end\n"
                             "  return F\n"
                             "end\n"
                             "names = {'OnDownload', 'OnUpload', 'DownloadComplete', 'OnRemoved', 'OnReset'}"));
        m_file = m_resources->CreateResource(I_TResource::TFile, I_TResource::TPackage, QStringLiteral("doc.txt"),
                                             QStringLiteral("doc"), true, false, 1, 0);
        ASSERT_NE(m_file, 0u);
        TakeBridgeLog();
        BridgeTest::Notes().clear();
    }

    C_OLKSharedFile* ScriptObject(quint32 id) { return C_OLKSharedFile::Of(m_resources->GetResource(id)); }
    QString Build(const QByteArray& global, const QByteArray& className, const QByteArray& names, quint32 id)
    {
        return Run(global + " = FileClass('" + className + "', " + names + ")(" + QByteArray::number(id) + ")\n" + global +
                   ".tag = '" + global + ":'");
    }
    static QStringList TakeNotes()
    {
        QStringList notes = BridgeTest::Notes();
        BridgeTest::Notes().clear();
        return notes;
    }

    I_TResourceManager* m_resources = nullptr;
    quint32 m_file = 0;
};

TEST_F(C_TSharedFileTest, EachFileEventCallsItsMethodWithItsArguments)
{
    ASSERT_EQ(Build("f", "All", "names", m_file), QString());
    C_OLKSharedFile* object = ScriptObject(m_file);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetID(), m_file);
    const struct
    {
        int code;
        int value;
        int value2;
        const char* note;
    } cases[] = {
        {E::OnDownload, 7, 9, "f:OnDownload(7,9)"},
        {E::OnUpload, 1, 2, "f:OnUpload(1,2)"},
        {E::DownloadComplete, 5, 6, "f:DownloadComplete()"},
        {E::OnRemoved, 5, 6, "f:OnRemoved()"},
        {E::OnReset, 3, 4, "f:OnReset(3)"},
    };
    for (const auto& c : cases) {
        TEvent event(c.code);
        event.m_fileId = m_file;
        event.m_value = c.value;
        event.m_value2 = c.value2;
        EXPECT_TRUE(object->DeliverEvent(event)) << c.note;
        EXPECT_EQ(TakeNotes(), QStringList{QString::fromUtf8(c.note)});
    }
    // Codes of other routes call nothing, whatever the class defines.
    for (int code : {0, 1, 37, 43, 44, 97, 110}) EXPECT_FALSE(object->DeliverEvent(TEvent(code))) << code;
    EXPECT_EQ(TakeNotes(), QStringList());
}

// A class without the event's method gets no call and no log line, not even the kit's
// missing-method line: the event is simply not taken.
TEST_F(C_TSharedFileTest, AMissingMethodIsNotCalledAndNotLogged)
{
    ASSERT_EQ(Build("f", "OnlyReset", "{'OnReset'}", m_file), QString());
    C_OLKSharedFile* object = ScriptObject(m_file);
    ASSERT_NE(object, nullptr);
    for (int code : {E::OnDownload, E::OnUpload, E::DownloadComplete, E::OnRemoved})
        EXPECT_FALSE(object->DeliverEvent(TEvent(code))) << code;
    TEvent reset(E::OnReset);
    reset.m_value = 3;
    EXPECT_TRUE(object->DeliverEvent(reset));
    EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("f:OnReset(3)")});
    EXPECT_EQ(TakeBridgeLog(), QStringList());
}

// The last object built on a file takes its events; the one it replaced stays usable (its
// script state owns it from then on) but the file no longer names it.
TEST_F(C_TSharedFileTest, ALaterObjectOnTheSameFileTakesItsEventsOver)
{
    ASSERT_EQ(Build("f", "First", "names", m_file), QString());
    C_OLKSharedFile* first = ScriptObject(m_file);
    ASSERT_EQ(Build("g", "Second", "names", m_file), QString());
    C_OLKSharedFile* second = ScriptObject(m_file);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->DeliverEvent(TEvent(E::OnRemoved)));
    EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("g:OnRemoved()")});
    EXPECT_EQ(Eval("f.tag .. f:GetID()"), QStringLiteral("f:") + QString::number(m_file));
    // Deleting the file deletes only its object; the state deletes the first when it closes.
    EXPECT_TRUE(m_resources->DeleteResource(m_file));
    m_resources->ProcessPendingItems(true);
    EXPECT_TRUE(Run("return g.tag").contains(QStringLiteral("Invalid instance at #1")));
    EXPECT_EQ(Eval("f.tag .. f:GetID()"), QStringLiteral("f:0"));
    m_bridge.reset();
}

// Only a file resource has a file script object: an object built on another kind is kept by
// that resource but gets no file events, and a file without one has none.
TEST_F(C_TSharedFileTest, OnlyAFileResourceHasAFileScriptObject)
{
    const quint32 font = m_resources->CreateResource(I_TResource::TText, I_TResource::TLocal, QStringLiteral("Arial"),
                                                     QStringLiteral("font"), false, false, 12, 0);
    ASSERT_NE(font, 0u);
    ASSERT_EQ(Build("f", "OnFont", "names", font), QString());
    C_TResource* resource = m_resources->GetResource(font);
    ASSERT_NE(resource, nullptr);
    EXPECT_NE(resource->GetObject(), nullptr);
    EXPECT_EQ(C_OLKSharedFile::Of(resource), nullptr);
    EXPECT_EQ(ScriptObject(m_file), nullptr);
    EXPECT_EQ(C_OLKSharedFile::Of(nullptr), nullptr);
}

// The resource deletes its object; a script still holding it raises, and an object whose
// state closed first is deleted without touching the state.
TEST_F(C_TSharedFileTest, DeletingTheResourceOrClosingTheStateFirstIsSafe)
{
    ASSERT_EQ(Build("f", "Gone", "names", m_file), QString());
    ASSERT_NE(ScriptObject(m_file), nullptr);
    EXPECT_TRUE(m_resources->DeleteResource(m_file));
    m_resources->ProcessPendingItems(true);
    EXPECT_TRUE(Run("return f.tag").contains(QStringLiteral("Invalid instance at #1")));
    EXPECT_TRUE(Run("f:OnReset(1)").contains(QStringLiteral("Invalid")));
    EXPECT_EQ(TakeNotes(), QStringList());

    const quint32 other = m_resources->CreateResource(I_TResource::TFile, I_TResource::TPackage,
                                                      QStringLiteral("other.txt"), QStringLiteral("other"), true, false, 1, 0);
    ASSERT_NE(other, 0u);
    ASSERT_EQ(Build("g", "Late", "names", other), QString());
    ASSERT_NE(ScriptObject(other), nullptr);
    m_bridge.reset();  // the state closes while the resource keeps its object
    EXPECT_TRUE(m_resources->DeleteResource(other));
    m_resources->ProcessPendingItems(true);
}

// An object on an id that names no resource has nobody to delete it but its script state,
// which does when it closes (the sanitizer build sees no leak). It gets no file's events.
TEST_F(C_TSharedFileTest, AnObjectWithoutResourceGoesWithItsState)
{
    ASSERT_EQ(Build("f", "Alone", "names", 0), QString());
    ASSERT_EQ(Build("g", "Unknown", "names", 987654), QString());
    EXPECT_EQ(Eval("g.tag"), QStringLiteral("g:"));
    EXPECT_EQ(ScriptObject(m_file), nullptr);
    m_bridge.reset();
}

}  // namespace OlkSharedFileTest
