#pragma once
// The renderer world (800 x 600, scene 15 = item 65 with an identity camera: widget pixel
// (400, 300) is scene point (0, 0)) with "Main" running, chunks and notes in its state, and
// pictures placed natively as the table's sprites.
#include "../renderer/c_trendererworld.h"

#include "c_tpackage.h"
#include "c_tpackageprobe.h"
#include "c_tpackagescript.h"
#include "c_tproperty.h"
#include "c_tsceneobject.h"
#include "i_tpackagemanager.h"
#include "i_tproperty.h"

class C_TOLKRendererWorld : public C_TRendererWorld
{
protected:
    static constexpr quint32 kScene15 = C_TItem::ItemSceneFirst + 15;
    static constexpr quint32 kLocal = C_TItem::ItemFirstLocal;

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(PackageScript::State(), nullptr);
        C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
        ASSERT_NE(package, nullptr);
        C_TPackageProbe::SetStarted(*package, true);
        ASSERT_EQ(PackageScript::InstallNotes(), QString());
    }
    void TearDown() override
    {
        if (C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage()) C_TPackageProbe::SetStarted(*package, false);
    }

    static QString Run(const QByteArray& code) { return PackageScript::Run(code); }
    static QString Eval(const QByteArray& expression) { return PackageScript::Eval(expression); }
    // The error of a chunk after its position prefix.
    static QString Error(const QByteArray& code)
    {
        const QString error = Run(code);
        const int colon = error.indexOf(QStringLiteral(": "));
        return colon >= 0 ? error.mid(colon + 2) : error;
    }

    // A 100 x 100 opaque picture item at (x, y, z) of its parent scene item.
    C_TItem* Sprite(quint32 id, quint32 parent, float x, float y, float z, bool focus)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeSprite);
        item->SetClass(item->GetTypeName());
        item->SetParentID(parent);
        C_TProperty* position = item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, true);
        C_TProperty* size = item->CreateProperty(I_TProperty::PROPERTY_SIZE_VALUE, I_TProperty::TDouble, 2, true);
        C_TProperty* picture = item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, true);
        EXPECT_TRUE(position && size && picture) << id;
        if (position) {
            position->SetDouble(0, x, true);
            position->SetDouble(1, y, true);
            position->SetDouble(2, z, true);
            position->SetDouble(3, 0, true);
        }
        if (size) {
            size->SetDouble(0, 100, true);
            size->SetDouble(1, 100, true);
        }
        if (picture) picture->SetLong(0, qint32(Picture(Solid(100, 100, QColor(40, 120, 200)))), true);
        if (focus) item->SetFlag(C_TItem::FLAG_FOCUS, true);
        EXPECT_TRUE(item->CreateSceneObject(false, false)) << id;
        if (C_TSceneObject* object = item->GetSceneObject()) object->SetSize(100, 100);
        return item;
    }
};
