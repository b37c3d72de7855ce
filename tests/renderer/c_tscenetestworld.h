#pragma once
// The renderer world with what the scene and camera tests add: scenes of their own, made and
// laid out as the view makes its sixteen (scene i bound to item 50 + i, world 65000 x 65000,
// its camera, the widget's size with scale mode 4 and origin mode 0), float properties on
// items, items that carry a scene object, and the log read back as "LEVEL text".
#include "c_tcamera.h"
#include "c_tproperty.h"
#include "c_trendererworld.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "i_tproperty.h"
#include "tloglevellines.h"

#include <QList>
#include <memory>
#include <QPointF>
#include <cmath>
#include <limits>
#include <vector>

class C_TSceneTestWorld : public C_TRendererWorld
{
protected:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr double kInf = std::numeric_limits<double>::infinity();

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        m_scene = MakeScene(kTestScene);
        m_scene->SetActive(true);
        m_scene->SetVisible(true);
    }
    void TearDown() override
    {
        m_scenes.clear();
        C_TRendererWorld::TearDown();
    }

    // A scene as the view's Init makes scene `index`, owned by the test.
    C_TScene* MakeScene(int index)
    {
        auto scene = std::make_unique<C_TScene>(Display());
        scene->Init();
        scene->SetID(int(C_TItem::ItemSceneFirst) + index);
        scene->SetWorldSize(65000, 65000);
        scene->SetCamera(new C_TCamera(scene.get()));
        scene->ApplyLayout(m_widget->width(), m_widget->height(), 0, 4, 0);
        m_scenes.push_back(std::move(scene));
        return m_scenes.back().get();
    }
    C_TCamera* Camera() const { return m_scene->GetCamera(); }
    // One step of the test's scene.
    void Frame(int ms = kStepMs) { m_scene->Update(ms); }
    void Frames(int count, int ms = kStepMs)
    {
        for (int i = 0; i < count; ++i) Frame(ms);
    }
    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }

    static C_TProperty* Floats(C_TItem* item, quint16 id, const QList<float>& values)
    {
        C_TProperty* p = item->FindProperty(id);
        if (!p) p = item->CreateProperty(id, I_TProperty::TDouble, quint16(values.size()), true);
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        p->Resize(quint16(values.size()));
        for (int i = 0; i < values.size(); ++i) p->SetDouble(i, values[i], true);
        return p;
    }
    static QList<float> FloatsOf(C_TItem* item, quint16 id, int count)
    {
        QList<float> out;
        for (int i = 0; i < count; ++i) {
            float v = 0;
            if (!item->GetPropertyValue(id, i, v)) break;
            out << v;
        }
        return out;
    }
    // A layer item under a scene item (50 to 65) with its scene object.
    C_TItem* Layer(quint32 id, quint32 parent, const QList<float>& position)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeLayer);
        item->SetParentID(parent);
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, position);
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        EXPECT_NE(item->GetSceneObject(), nullptr);
        return item;
    }
    // An object of the test's scene for a fresh item: a type-1 object with a dummy sprite of
    // size x size at (x, y) with z, under a parent object when given.
    C_TSceneObject* Box(quint32 id, double x, double y, int z, int size = 100, C_TSceneObject* parent = nullptr)
    {
        C_TItem* item = id ? MakeItem(id, C_TItem::TypeSprite) : nullptr;
        auto* object = new C_TSceneObject(m_scene, item);
        object->SetItemType(C_TItem::TypeSprite);
        object->CreateDummySprite(size, size);
        object->SetSize(size, size);
        if (parent) object->SetParentObject(parent, true);
        object->MoveTo(x, y);
        object->SetZ(z);
        return object;
    }
    static bool Finite(const C_TCamera* camera)
    {
        const QPointF p = camera->GetPosition();
        return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(camera->GetScale()) &&
               std::isfinite(camera->GetAngle()) && std::isfinite(camera->GetZoom());
    }

    std::vector<std::unique_ptr<C_TScene>> m_scenes;
    C_TScene* m_scene = nullptr;  // index 15, active and visible
};
