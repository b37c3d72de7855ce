// The script class "Layer": a new layer's item, its plain scene object after its OnCreate,
// no acquisition when it enters a zone of the local user, and OnMigrate of a layer.
#include "c_tshapesworld.h"

#include "c_titemsprite.h"
#include "s_taskacquire.h"

#include <typeinfo>

namespace LayerTest {
// Adds nothing to C_TShapesWorld; the class name serves as the gtest suite name.
class Layer : public C_TShapesWorld
{
};

TEST_F(Layer, ANewLayerIsAnItemOfTypeTenAndNothingElse)
{
    ASSERT_EQ(Run("l = OLK.Layer(0, true)"), QString());
    EXPECT_EQ(Eval("l:GetCppClass()"), "Layer");
    C_TItem* item = ItemOf("l");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), C_TItem::TypeLayer);
    EXPECT_EQ(Ids(item), QList<quint16>{I_TProperty::PROPERTY_POSITION_VALUE});
    // Compares the native pointers, so the conversion must hand back the same object, whichever
    // script handle carries it.
    EXPECT_EQ(Eval("OLK.rawptr(l:ToLayer()) == OLK.rawptr(l)"), "true");
    EXPECT_EQ(Eval("OLK.type(l:ToLayer())"), "Layer");
}

TEST_F(Layer, ASubclassIsCreatedAndShowsAnEmptySprite)
{
    // The callback is defined before the layer is made. OnCreate does not run inside the
    // constructor: no note exists until the first Step.
    ASSERT_EQ(Run("function OLK.Layer.Group:OnCreate() note('created', OLK.type(self), self:GetID()) return true end "
                  "g = OLK.Layer.Group(0, true) TSetParent(g:GetID(), 65)"),
              QString());
    C_TItem* item = ItemOf("g");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(TakeNotes(), QStringList());
    Step();
    EXPECT_EQ(TakeNotes(), QStringList{"created Layer " + QString::number(item->GetID())});
    C_TSceneObject* object = item->GetSceneObject();
    ASSERT_NE(object, nullptr);
    // typeid demands exactly the base class; a dynamic_cast would also accept a derived scene
    // object.
    EXPECT_EQ(typeid(*object), typeid(C_TSceneObject));
    ASSERT_NE(object->GetSprite(), nullptr);
    EXPECT_EQ(object->GetSprite()->GetWidth(), 0.0);
    EXPECT_EQ(object->GetSprite()->GetHeight(), 0.0);
    // A second step must not run OnCreate again.
    Step();
    EXPECT_EQ(TakeNotes(), QStringList());
}

TEST_F(Layer, ALayerEnteringAZoneOfTheLocalUserIsNotAcquired)
{
    // The zone belongs to the local user and needs its scene object before it can be marked
    // private.
    C_TItem* zone = Placed(kLocal, C_TItem::TypeLayer, C_TItem::ItemSceneFirst + 15, kMe);
    ASSERT_NE(zone->GetSceneObject(), nullptr);
    zone->GetSceneObject()->SetPrivateZone(true);
    Placed(kShared, C_TItem::TypeLayer, C_TItem::ItemSceneFirst + 15);
    // The sprite is the control: it enters the same zone and must be acquired, so a missing
    // request for the layer is not just a zone that does not work.
    Placed(kShared + 1, C_TItem::TypeSprite, C_TItem::ItemSceneFirst + 15);
    // The literals are the ids placed above: 406008603 is kLocal, 3355443 is kShared and 3355444
    // is kShared + 1.
    ASSERT_EQ(Run("z = OLK.Layer(406008603, false) l = OLK.Layer(3355443, true) s = OLK.Sprite(3355444, true)"), QString());
    TakeSent();
    m_channel.Channel().m_sent.clear();
    ASSERT_EQ(Run("l:SetParent(z) s:SetParent(z)"), QString());
    QList<quint32> asked;
    // One acquire message can carry several items, so the ids are gathered across all messages
    // before comparing.
    for (const S_TMessage* message : m_channel.Channel().m_sent)
        if (const auto* acquire = dynamic_cast<const S_TAskAcquire*>(message))
            for (quint32 id : acquire->m_itemsID) asked << id;
    EXPECT_EQ(asked, QList<quint32>{kShared + 1});
    TakeSent();
}

TEST_F(Layer, OnMigrateReceivesALayerAsASynchObject)
{
    // Sets the scripted answer that CallOnMigrate must pass back below.
    ASSERT_EQ(Run("ANSWERS.OnMigrate = false"), QString());
    C_OLKSynchObject* layer = Make(kLocal, C_TItem::TypeLayer, 0, QStringLiteral("Rec"))->GetSynchObject(true);
    ASSERT_NE(layer, nullptr);
    TakeNotes();
    EXPECT_FALSE(layer->CallOnMigrate(QStringLiteral("5.2")));
    EXPECT_EQ(TakeNotes(), QStringList{"OnMigrate SynchObject 5.2"});
    EXPECT_EQ(Eval("T_Item_406008603:GetCppClass()"), "Layer");
}

// The load of a saved table asks each layer's own object, presented as a "SynchObject".
TEST_F(Layer, ASavedLayerIsKeptOrDiscardedByItsOnMigrate)
{
    // Only the layer whose id equals KEEP answers true; the note records how the object is
    // presented at that moment.
    ASSERT_EQ(Run("function OLK.Layer.Saved:OnMigrate(v) "
                  "  note('OnMigrate', OLK.type(self), self:GetCppClass(), self:GetID(), v) "
                  "  return self:GetID() == KEEP end"),
              QString());
    for (bool keep : {false, true}) {
        // Each round has its own id, 3355493 for discard and 3355494 for keep, so the first round
        // leaves nothing behind for the second. KEEP is 0 in the discard round and matches neither
        // id.
        const quint32 id = kShared + 50 + (keep ? 1 : 0);
        ASSERT_EQ(Run("KEEP = " + QByteArray::number(keep ? id : 0)), QString());
        TakeNotes();
        // The load reports success in both rounds: a discarded layer is no failed load.
        EXPECT_TRUE(LoadSavedTable({{id, C_TItem::TypeLayer, "Saved"}})) << keep;
        EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("OnMigrate SynchObject Layer %1 5.2").arg(id)}) << keep;
        EXPECT_EQ(m_manager->ItemExists(id), keep) << "after the load";
    }
}
}  // namespace LayerTest
