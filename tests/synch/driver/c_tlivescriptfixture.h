#pragma once
// The live table (c_tlivetablefixture.h) with the package started on both drivers, and what
// the script tests read of the drivers: a chunk's results, the notes the scripts write, and
// user ids as the scripts write them.
#include "c_tlivetablefixture.h"

#include <QStringList>

#include <string>

class C_TLiveScriptFixture : public C_TLiveTableFixture
{
protected:
    void SetUp() override
    {
        C_TLiveTableFixture::SetUp();
        if (HasFatalFailure()) return;
        for (C_TDriverProcess* d : Drivers()) {
            const C_TDriverProcess::S_TAnswer status = d->Command(QStringLiteral("status"));
            ASSERT_TRUE(status.m_words.join(QLatin1Char(' ')).endsWith(QLatin1String("started 1"))) << status.m_line.toStdString();
        }
    }

    // The chunk's results joined by blanks, or "error: <text>".
    static std::string Lua(C_TDriverProcess& d, const QString& chunk) { return d.Lua(chunk).Joined().toStdString(); }
    // Notes joined for the failure messages.
    static std::string Text(const QStringList& notes) { return notes.join(QStringLiteral(" | ")).toStdString(); }
    // "<name> <item> <arguments...>" as the scripts note it.
    static QString Note(const char* name, quint32 item, const QString& arguments = QString())
    {
        return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(item) + (arguments.isEmpty() ? QString() : QStringLiteral(" ") + arguments);
    }
    // Waits for a note starting with the text from that index on; its index (fails when none).
    static int Expect(C_TDriverProcess& d, int from, const QString& prefix)
    {
        const int at = d.WaitNote(from, prefix);
        EXPECT_GE(at, 0) << d.Name().toStdString() << " never noted \"" << prefix.toStdString() << "\"; it noted: "
                         << Text(d.Notes(from));
        return at;
    }
    // The index of the first note from that index on that starts with the text; -1 when none.
    static int Find(const QStringList& notes, const QString& prefix)
    {
        for (int i = 0; i < notes.size(); ++i)
            if (notes[i].startsWith(prefix)) return i;
        return -1;
    }
    QString A() const { return Hex(m_userA); }
    QString B() const { return Hex(m_userB); }
    std::string AText() const { return A().toStdString(); }
    std::string BText() const { return B().toStdString(); }
};
