// ctest: cost 13
// Shape items as other participants and saved tables hand them over: RET_ADD_ITEM and
// RET_UPDATE_ITEM records of every shape type, with properties of any value type and length
// naming resources of the wrong kind, the item itself, system items or nothing, reach the
// exchange. Every getter of the item's script class then answers a value of its kind without
// raising, and the update step and the paint that follow stay clean (under the sanitizers in
// the twin).
#include "c_tsynchobjectworld.h"

#include "c_texportpainter.h"
#include "c_titem.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tscene.h"
#include "c_tsceneobjecttext.h"
#include "s_tretadditem.h"
#include "s_tretupdateitem.h"

#include <QRandomGenerator>
#include <QTransform>

#include <cmath>
#include <functional>
#include <limits>

namespace ShapesPeerDataTest {

constexpr quint32 kFirst = 3355443 + 7000;  // shared ids of the records
constexpr quint32 kScene15 = 65;
constexpr quint64 kPeer = 0x00ff;

// The getters of each shape type, each with the kind of value it must answer ("number",
// "boolean", "string", "object": a value of a class, "object?": one or nil) and the
// arguments after the object. Every class answers the common ones.
const char kProbe[] = R"(
local common = {
  {'GetID', 'number'}, {'GetClass', 'string'}, {'GetOwner', 'string'}, {'IsGlobal', 'boolean'},
  {'GetX', 'number'}, {'GetY', 'number'}, {'GetZ', 'number'}, {'GetAngle', 'number'},
  {'GetWidth', 'number'}, {'GetHeight', 'number'}, {'GetVisible', 'boolean'},
  {'GetParent', 'object?'}, {'GetChildren', 'object'},
}
local sprite = {
  {'GetFlag', 'boolean', 6}, {'IsInPrivateZone', 'boolean'}, {'GetAlpha', 'number'}, {'GetRender3DIso', 'boolean'},
  {'GetScaleAnnotation', 'boolean'}, {'GetBitmap', 'object?'}, {'GetMagnetStepX', 'number'},
  {'GetMagnetStepY', 'number'}, {'GetBitmapID', 'number'}, {'GetHighlightBitmap', 'object?'},
  {'GetBitmapCount', 'number'}, {'GetBitmapAt', 'object?', 0}, {'GetBitmapAt', 'object?', -1},
  {'GetBitmapAt', 'object?', 61}, {'GetCurrentLocalBitmapIndex', 'number'},
  {'GetCurrentBitmapIndex', 'number'}, {'GetLocalOverwriteBitmap', 'object?'},
}
local stream = {
  {'GetFlag', 'boolean', 6}, {'GetAlpha', 'number'}, {'GetStream', 'object?'}, {'GetStreamID', 'number'}, {'GetReleaseOnTop', 'boolean'},
}
local text = {
  {'GetFlag', 'boolean', 6}, {'GetText', 'string'}, {'GetFont', 'object?'}, {'GetColor', 'object'}, {'GetHighlightColor', 'object'},
  {'GetHAlign', 'number'}, {'GetVAlign', 'number'}, {'GetWordWrap', 'boolean'}, {'GetUnderline', 'boolean'},
  {'GetItalic', 'boolean'}, {'GetBold', 'boolean'}, {'GetNbLine', 'number'}, {'GetStartLine', 'number'},
}
local spline = {
  {'GetPenWidth', 'number'}, {'GetColor', 'object?'}, {'GetNbPoint', 'number'}, {'GetPointIndex', 'object', 0},
}
local stabiline = {
  {'GetPenWidth', 'number'}, {'GetColor', 'object'}, {'GetStartPointX', 'number'}, {'GetStartPointY', 'number'},
  {'GetEndPointX', 'number'}, {'GetEndPointY', 'number'},
}
local linkline = {
  {'GetPenWidth', 'number'}, {'GetColor', 'object'}, {'GetStartArrow', 'boolean'}, {'GetEndArrow', 'boolean'},
  {'GetArrowLength', 'number'}, {'GetAnchor', 'object?'},
}
local own = {[1] = sprite, [5] = stream, [7] = stream, [9] = text, [10] = {{'GetFlag', 'boolean', 6}}, [11] = spline, [12] = stabiline,
             [13] = linkline}

local function IsKind(v, kind)
  local t = type(v)
  if kind == 'object' then return t == 'userdata' or t == 'table' end
  if kind == 'object?' then return v == nil or t == 'userdata' or t == 'table' end
  if kind == 'number' then return t == 'number' end
  return t == kind
end

-- "" when every getter of the item's type answered a value of its kind; else what did not.
function ShapeProbe(id, itemType)
  local o = _G['T_Item_' .. id]
  if o == nil then return 'no script object' end
  local bad = {}
  for _, list in ipairs({common, own[itemType] or {}}) do
    for _, g in ipairs(list) do
      local ok, v = pcall(function() return o[g[1]](o, select(3, table.unpack(g))) end)
      if not ok then
        bad[#bad + 1] = g[1] .. ' raised ' .. tostring(v)
      elseif not IsKind(v, g[2]) then
        bad[#bad + 1] = g[1] .. ' answered ' .. tostring(v)
      end
    end
  end
  return table.concat(bad, '; ')
end

-- The answers of the getters named, joined by blanks; a Color as r,g,b,a.
function ShapeAnswers(id, ...)
  local o = _G['T_Item_' .. id]
  if o == nil then return 'no script object' end
  local out = {}
  for i = 1, select('#', ...) do
    local name = select(i, ...)
    local ok, v = pcall(function() return o[name](o) end)
    if not ok then
      out[#out + 1] = 'error'
    elseif type(v) == 'userdata' and OLK.type(v) == 'Color' then
      out[#out + 1] = string.format('%d,%d,%d,%d', v:GetRed(), v:GetGreen(), v:GetBlue(), v:GetAlpha())
    elseif type(v) == 'userdata' then
      out[#out + 1] = OLK.type(v)
    else
      out[#out + 1] = tostring(v)
    end
  end
  return table.concat(out, ' ')
end
return ''
)";

// One property of a record: id, value type, and its elements as the peer wrote them.
struct S_TProp
{
    quint16 id;
    I_TProperty::Type type;
    QList<qint32> longs;
    QList<float> floats;
    QStringList texts;
    QList<bool> bools;
};

S_TProp PeerLongs(quint16 id, QList<qint32> values) { return {id, I_TProperty::TLong, values, {}, {}, {}}; }
S_TProp PeerFloats(quint16 id, QList<float> values) { return {id, I_TProperty::TDouble, {}, values, {}, {}}; }
S_TProp PeerTexts(quint16 id, QStringList values) { return {id, I_TProperty::TString, {}, {}, values, {}}; }

class ShapesPeerData : public C_TSynchObjectWorld
{
protected:
    void SetUp() override
    {
        C_TSynchObjectWorld::SetUp();
        if (HasFatalFailure()) return;
        MakeScenes();
        m_synch = C_TClientSynchItem::GetInstance();
        ASSERT_NE(m_synch, nullptr);
        // Resources of every kind a property may name, each with its script wrapper.
        m_picture = LocalPicture(QStringLiteral("fuzz_picture.png"), 40, 30);
        m_video = m_resources->CreateResource(C_TResource::TVideoStream, C_TResource::TLocal, QString(), QString(), false,
                                              false, 1, 0);
        m_image = ImageStream();
        m_font = Font(QStringLiteral("shape_font"), QStringLiteral("Arial"), 24);
        ASSERT_NE(m_video, 0u);
        ASSERT_EQ(Run(QStringLiteral("FUZZ_WRAPPERS = {Bitmap(%1), Stream(%2), Stream(%3), Font('shape_font', 0)}")
                          .arg(m_picture)
                          .arg(m_video)
                          .arg(m_image)
                          .toUtf8()),
                  QString());
        ASSERT_EQ(Run(kProbe), QString());
        Log();
    }

    // The full record a peer writes for an item of that type under scene 15.
    QByteArray Record(quint32 id, quint8 type, const QString& className, quint64 owner, const QList<S_TProp>& props)
    {
        C_TItem peer(nullptr, id);
        // Written as the local user's, then handed to the owner the record names.
        peer.TryAcquire(kMe);
        peer.SetType(type);
        peer.SetClass(className);
        peer.SetParentID(kScene15);
        // A position, so that the item has a place in the scene.
        QList<S_TProp> all{PeerFloats(I_TProperty::PROPERTY_POSITION_VALUE, {float(id % 300), -100, 1, 0})};
        all += props;
        for (const S_TProp& p : all) {
            const int count = p.type == I_TProperty::TLong     ? p.longs.size()
                              : p.type == I_TProperty::TDouble ? p.floats.size()
                              : p.type == I_TProperty::TString ? p.texts.size()
                                                                : p.bools.size();
            C_TProperty* made = peer.CreateProperty(p.id, p.type, quint16(count), false);
            if (!made) continue;
            for (int i = 0; i < count; ++i) {
                if (p.type == I_TProperty::TLong) made->SetLong(i, p.longs[i], true);
                if (p.type == I_TProperty::TDouble) made->SetDouble(i, p.floats[i], true);
                if (p.type == I_TProperty::TString) made->SetString(i, p.texts[i], true);
                if (p.type == I_TProperty::TBool) made->SetBool(i, p.bools[i], true);
            }
        }
        peer.TryAcquire(owner);
        return peer.SerializeFullRecord();
    }
    void DeliverAdd(const QByteArray& record)
    {
        S_TRetAddItem m;
        m.m_buff = record;
        m.m_senderId = kPeer;
        m_synch->ReceiveMessage(&m);
    }
    void DeliverUpdate(quint32 id, const QByteArray& record)
    {
        S_TRetUpdateItem m;
        m.m_itemID = id;
        m.m_buff = record;
        m.m_senderId = kPeer;
        m_synch->ReceiveMessage(&m);
    }
    // The item's script object made when the record gave none (an item without class).
    C_TItem* Arrived(quint32 id)
    {
        if (!m_manager->ItemExists(id)) return nullptr;
        C_TItem* item = m_manager->GetTableItem(id);
        if (item) item->GetSynchObject(true);
        return item;
    }
    // "" when the getters answered values of their kinds; else what went wrong.
    QString Probe(C_TItem* item)
    {
        return Eval(QStringLiteral("ShapeProbe(%1, %2)").arg(item->GetID()).arg(item->GetType()).toUtf8());
    }
    QString Answers(quint32 id, const QByteArray& getters)
    {
        return Eval(QStringLiteral("ShapeAnswers(%1, %2)").arg(id).arg(QString::fromLatin1(getters)).toUtf8());
    }
    // One update step of the scripts, the items and the view, and one paint of scene 15.
    void StepAndPaint()
    {
        Step();
        m_manager->ProcessPendingItems(false);
        C_TRendererView2DM::GetInstance()->Update(30);
        C_TExportPainter painter;
        ASSERT_TRUE(painter.Setup(QTransform(), 800, 600));
        painter.Begin(true);
        if (C_TScene* scene = Scene(15)) scene->DrawTo(&painter);
        painter.EndPainter();
    }

    C_TClientSynchItem* m_synch = nullptr;
    quint32 m_picture = 0;
    quint32 m_video = 0;
    quint32 m_image = 0;
    quint32 m_font = 0;
};

constexpr quint8 kTypes[] = {1, 5, 7, 9, 10, 11, 12, 13};

// Hundreds of random records over the eight types, added then updated, bounded by the count.
TEST_F(ShapesPeerData, RandomRecordsOfEveryShapeTypeLeaveGettersUpdateAndPaintClean)
{
    QRandomGenerator random(20261219);
    constexpr int kRecordsPerType = 100;
    const QStringList classes = {QString(), QString(), QStringLiteral("Card")};
    const quint64 owners[] = {0, kPeer, kMe};
    quint32 next = kFirst;
    int probed = 0;
    for (quint8 type : kTypes) {
        for (int n = 0; n < kRecordsPerType; ++n) {
            const quint32 id = next++;
            // Numbers a property can name: nothing, a resource of each kind, the item itself,
            // system items, extremes.
            const QList<qint32> names = {0, 1, 50, 65, 99, qint32(m_picture), qint32(m_video), qint32(m_image),
                                         qint32(m_font), qint32(id), 987654, -5, std::numeric_limits<qint32>::max(),
                                         std::numeric_limits<qint32>::min()};
            const QList<float> floats = {0.f, -1.f, 0.1f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN(), 255.f, 60000.f};
            const auto build = [&] {
                QList<S_TProp> props;
                const int count = random.bounded(1, 12);
                for (int i = 0; i < count; ++i) {
                    S_TProp p{quint16(random.bounded(4, 96)), I_TProperty::Type(random.bounded(1, 5)), {}, {}, {}, {}};
                    const int elements = random.bounded(61);
                    for (int e = 0; e < elements; ++e) {
                        p.longs << (random.bounded(3) ? names[random.bounded(names.size())] : qint32(random.generate()));
                        p.floats << floats[random.bounded(floats.size())];
                        p.texts << (random.bounded(2) ? QStringLiteral("shape_font") : QString(random.bounded(4), QChar(7)));
                        p.bools << bool(random.bounded(2));
                    }
                    props << p;
                }
                return props;
            };
            DeliverAdd(Record(id, type, classes[random.bounded(classes.size())], owners[random.bounded(3)], build()));
            C_TItem* item = Arrived(id);
            ASSERT_NE(item, nullptr) << "type " << int(type) << " record " << n;
            EXPECT_EQ(Probe(item), QString()) << "type " << int(type) << " record " << n << " on arrival";
            item->CreateSceneObject(false, true);
            StepAndPaint();
            ASSERT_FALSE(HasFatalFailure());
            DeliverUpdate(id, Record(id, type, item->GetClass(), owners[random.bounded(3)], build()));
            if ((item = Arrived(id))) {
                EXPECT_EQ(Probe(item), QString()) << "type " << int(type) << " record " << n << " after its update";
                ++probed;
            }
            StepAndPaint();
            ASSERT_FALSE(HasFatalFailure());
        }
    }
    EXPECT_EQ(probed, int(sizeof kTypes) * kRecordsPerType);
    // The paints drew the shapes' scene objects.
    ASSERT_NE(Scene(15), nullptr);
    EXPECT_GT(Scene(15)->GetObjects().size(), int(sizeof kTypes) * kRecordsPerType / 2);
    // The resources' wrappers are still theirs.
    EXPECT_EQ(Eval("FUZZ_WRAPPERS[1]:GetID()"), QString::number(m_picture));
    EXPECT_EQ(Eval("FUZZ_WRAPPERS[2]:GetID()"), QString::number(m_video));
}

// Values a peer may send that the getters and the scene objects must read soundly.
TEST_F(ShapesPeerData, PinnedRecordsGiveTheGettersDefaults)
{
    struct Case
    {
        const char* name;
        quint8 type;
        QList<S_TProp> props;
        QByteArray getters;  // a Lua list of names, "'A', 'B'"
        QString answers;     // their answers, or empty for "each of its kind" only
        QByteArray after = {};  // a chunk run once the item has its object
        QString shown = {};     // what the text's scene object shows, when said
    };
    const qint32 kMax = std::numeric_limits<qint32>::max();
    const QList<Case> cases = {
        // The window's first line is min(lines - count, start), and 0 below 0.
        {"text window starting below the first line", 9,
         {PeerLongs(42, {2, -5}), PeerTexts(5, {"a\nb\nc\nd\ne"}), PeerTexts(15, {"shape_font"})}, "'GetNbLine', 'GetStartLine'",
         "2 -4", {}, "a\nb"},
        {"text window at the largest start", 9,
         {PeerLongs(42, {2, kMax}), PeerTexts(5, {"a\nb\nc\nd\ne"}), PeerTexts(15, {"shape_font"})}, "'GetNbLine'", "2", {},
         "d\ne"},
        {"alignment codes out of range", 9, {PeerLongs(18, {9, 9})}, "'GetHAlign', 'GetVAlign'", "0 3"},
        {"text colour of two elements", 9, {PeerLongs(19, {10, 20})}, "'GetColor'", "255,255,255,255"},
        {"sprite colour of two elements", 1, {PeerLongs(19, {10, 20})}, "'GetAlpha'", "0"},
        {"spline colour of two elements", 11, {PeerLongs(19, {10, 20})}, "'GetColor'", "nil"},
        {"stabiline colour of two elements", 12, {PeerLongs(19, {10, 20})}, "'GetColor'", "255,255,255,255"},
        {"link-line colour of two elements", 13, {PeerLongs(19, {10, 20})}, "'GetColor'", "255,255,255,255"},
        {"sprite colour out of range", 1, {PeerLongs(19, {-5, 1000, 0, 300})}, "'GetAlpha'", "300"},
        {"stream colour out of range", 5, {PeerLongs(4, {6}), PeerLongs(19, {-5, 1000, 0, 300})}, "'GetAlpha'", "300"},
        {"text colour out of range", 9, {PeerLongs(19, {-5, 1000, 0, 300}), PeerTexts(5, {"x"})}, "'GetText'", "x"},
        {"stabiline colour out of range", 12, {PeerLongs(19, {-5, 1000, 0, 300})}, "'GetPenWidth'", "0"},
        {"link-line colour out of range", 13, {PeerLongs(19, {-5, 1000, 0, 300})}, "'GetPenWidth'", "0"},
        {"stabiline ends of two elements", 12, {PeerFloats(90, {3, 4})}, "'GetEndPointX', 'GetEndPointY'", "0 0"},
        {"link line anchored to itself", 13, {PeerLongs(91, {0})}, "'GetArrowLength'", "0"},
        {"link line anchored to the root", 13, {PeerLongs(91, {1})}, "'GetArrowLength'", "0"},
        {"link line anchored to a scene item", 13, {PeerLongs(91, {50})}, "'GetArrowLength'", "0"},
        {"sprite list as texts", 1, {PeerTexts(5, {"12", "abc"})}, "'GetBitmap', 'GetBitmapID'", "nil 0"},
        // The item's object made a Bitmap of its first entry; a Stream made later takes the
        // resource back.
        {"sprite list naming a stream with its Stream", 1, {PeerLongs(5, {qint32(m_video)})}, "'GetBitmap', 'GetWidth'", "nil 0",
         QStringLiteral("FUZZ_RESTREAM = Stream(%1)").arg(m_video).toUtf8()},
        {"stream naming a picture with its Bitmap", 5, {PeerLongs(4, {6}), PeerLongs(5, {qint32(m_picture)})}, "'GetStream', 'GetWidth'",
         "nil 0"},
        {"text font naming a picture", 9, {PeerTexts(15, {"fuzz_picture.png"})}, "'GetFont'", "nil"},
    };
    quint32 id = kFirst + 5000;
    for (const Case& c : cases) {
        ++id;
        QList<S_TProp> props = c.props;
        // The anchor of "itself" is the item's own id.
        for (S_TProp& p : props)
            if (p.id == 91 && p.longs.value(0) == 0) p.longs[0] = qint32(id);
        DeliverAdd(Record(id, c.type, QString(), kPeer, props));
        C_TItem* item = Arrived(id);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(Probe(item), QString()) << c.name;
        if (!c.after.isEmpty()) {
            EXPECT_EQ(Run(c.after), QString()) << c.name;
        }
        if (!c.answers.isEmpty()) {
            EXPECT_EQ(Answers(id, c.getters), c.answers) << c.name;
        }
        // A sprite or a text without a usable resource gets none.
        item->CreateSceneObject(false, true);
        StepAndPaint();
        ASSERT_FALSE(HasFatalFailure()) << c.name;
        if (!c.shown.isEmpty()) {
            auto* text = dynamic_cast<C_TSceneObjectText*>(item->GetSceneObject());
            ASSERT_NE(text, nullptr) << c.name;
            ASSERT_NE(text->GetTextSprite(), nullptr) << c.name;
            EXPECT_EQ(text->GetTextSprite()->GetText(), c.shown) << c.name;
        }
        EXPECT_EQ(Probe(item), QString()) << c.name << " after a step";
    }
}

}  // namespace ShapesPeerDataTest
