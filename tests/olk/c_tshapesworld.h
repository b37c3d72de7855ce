#pragma once
// The world of the script shape tests: the script-object world with the recording subclasses
// Rec of every class (tests/olk/scripts/shapes_recorder.lua), and readers of an item's
// properties as the tests compare them.
#include "c_tsynchobjectworld.h"

#include "c_tproperty.h"
#include "c_tresourcemanager.h"
#include "c_ttempfoldertest.h"

#include <QTemporaryDir>

#include <initializer_list>

class C_TShapesWorld : public C_TSynchObjectWorld
{
protected:
    static constexpr quint32 kShared = 3355443;
    static constexpr quint32 kLocal = 406008603;

    void SetUp() override
    {
        C_TSynchObjectWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(PackageScript::RunFixture("shapes_recorder.lua"), QString());
    }

    // A property as "<type>[<values>]" with the type L, F, B or S and a "*" for a local one;
    // "none" when the item has none.
    static QString Prop(const C_TItem* item, quint16 id)
    {
        const C_TProperty* property = item ? item->FindProperty(id) : nullptr;
        if (!property) return QStringLiteral("none");
        static const char* const kTypes = "?LFBS";
        const qint32 type = property->GetType();
        QString text = QChar(QLatin1Char(type >= 1 && type <= 4 ? kTypes[type] : '?'));
        if (property->IsLocal()) text += QLatin1Char('*');
        QStringList values;
        for (qint32 i = 0; i < property->GetSize(); ++i) {
            qint32 l = 0;
            float f = 0;
            bool b = false;
            QString s;
            if (property->GetLong(i, l)) values << QString::number(l);
            else if (property->GetDouble(i, f)) values << QString::number(double(f));
            else if (property->GetBool(i, b)) values << (b ? QStringLiteral("true") : QStringLiteral("false"));
            else if (property->GetString(i, s)) values << s;
        }
        return text + QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // The ids of the item's properties, ascending.
    static QList<quint16> Ids(const C_TItem* item)
    {
        QList<quint16> ids = item->GetPropertyIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The error text of a chunk after its position prefix; empty when it ran.
    static QString Error(const QByteArray& code) { return C_TScriptHarness::AfterPosition(Run(code)); }
    // The messages of the ERROR lines logged since the last call, up to their call-stack text.
    static QStringList Errors()
    {
        QStringList errors;
        for (const QString& line : Log()) {
            if (!line.startsWith(QStringLiteral("ERROR "))) continue;
            QString text = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
            const int stack = text.indexOf(QStringLiteral("\r\n callstack:"));
            errors << (stack < 0 ? text : text.left(stack));
        }
        return errors;
    }
    // A live item of that type under the parent with its position and its scene object.
    // A sprite shows a picture of its own.
    C_TItem* Placed(quint32 id, quint8 type, quint32 parent, quint64 owner = 0)
    {
        C_TItem* item = Make(id, type, owner);
        EXPECT_TRUE(item->SetParentID(parent)) << id;
        item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
        if (type == C_TItem::TypeSprite)
            item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false)
                ->SetLong(0, qint32(LocalPicture(QStringLiteral("placed_%1").arg(id), 8, 8)));
        EXPECT_TRUE(item->CreateSceneObject(false, true)) << id;
        return item;
    }
    // Loads a saved table of new items of these ids, types and classes under scene 15, from
    // an item file of its own after the version line "5.2".
    struct S_TSaved
    {
        quint32 id;
        quint8 type;
        const char* className;
    };
    bool LoadSavedTable(std::initializer_list<S_TSaved> saved)
    {
        QByteArray file("5.2\n");
        for (const S_TSaved& s : saved) {
            C_TItem item(nullptr, s.id);
            item.SetType(s.type);
            item.SetClass(QString::fromLatin1(s.className));
            item.SetParentID(C_TItem::ItemSceneFirst + 15);
            const QByteArray record = item.SerializeFullRecord();
            file += char(record.size() & 0xFF);
            file += char((record.size() >> 8) & 0xFF);
            file += record;
        }
        EXPECT_TRUE(m_savedTable.isValid());
        TestSupport::WriteFile(m_savedTable.path() + QStringLiteral("/item.nolu"), file);
        return m_manager->Load(m_savedTable.path() + QLatin1Char('/'));
    }
    // A stream resource of that kind (5 or 7) of the local user.
    quint32 StreamResource(qint32 kind)
    {
        const quint32 id = m_resources->CreateResource(kind, C_TResource::TLocal, QString(), QString(), false, false, 1, 0);
        EXPECT_NE(id, 0u);
        return id;
    }

    QTemporaryDir m_savedTable{TestSupport::HomeDir() + QStringLiteral("/saved-XXXXXX")};
};
