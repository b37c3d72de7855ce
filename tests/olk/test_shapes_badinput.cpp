// Script arguments that packages may pass the shape classes' own methods, through the real
// Lua library: nil, booleans, numeric and other texts, invalid UTF-8, NaN, infinities, 2^53 + 1,
// 1e300, tables, objects of every other class and class tables, at the right count, one more
// and one fewer, and as the receiver. Each call does what the kit's conversions give or raises
// the kit's own error; nothing else is raised, and the state stays usable.
#include "c_tsynchobjectworld.h"

#include "c_titem.h"
#include "c_tproperty.h"

namespace ShapesBadInputTest {

// The bad values, the objects of every class, and the run of the tables. A method row is
// {name, argument count, argument kind}; the kinds: 'i' integer, 'u' unsigned, 'n' number,
// 'b' boolean, 's' text, 'Color' a colour taken by reference (anything else raises the kit's
// reference error), 'object' a value of a class that arrives as nil when it is none.
const char kTables[] = R"(
BAD_VALUES = {
  {'nil', nil}, {'true', true}, {'false', false}, {"'12.5'", '12.5'}, {"'abc'", 'abc'},
  {'invalid UTF-8', '\xff\xfe\xc3'}, {'NaN', 0/0}, {'inf', 1/0}, {'-inf', -1/0},
  {'2^53 + 1', 2^53 + 1}, {'1e300', 1e300}, {'{}', {}}, {'{1, 2}', {1, 2}},
}

ITEM_CLASSES = {Sprite = true, SpriteStream = true, Text = true, Spline = true, Linkline = true, Stabiline = true,
                Layer = true, SynchObject = true}

-- One object of each class, local so that every write is permitted, and the class tables.
function MakeSamples()
  SAMPLES = {
    Sprite = OLK.Sprite(0, false), SpriteStream = OLK.SpriteStream(0, false), Text = OLK.Text(0, false),
    Spline = OLK.Spline(0, false), Linkline = OLK.Linkline(0, false), Stabiline = OLK.Stabiline(0, false),
    Layer = OLK.Layer(0, false), SynchObject = OLK.SynchObject(0, false),
    Bitmap = Bitmap(BAD_PICTURE), Stream = Stream(BAD_STREAM), Font = Font('shape_font', 0),
    Color = Color(1, 2, 3, 4), PointF = OLK.PointF(1, 2),
  }
  local values = {}
  for _, v in ipairs(BAD_VALUES) do values[#values + 1] = v end
  for _, name in ipairs({'Sprite', 'SpriteStream', 'Text', 'Spline', 'Linkline', 'Stabiline', 'Layer', 'SynchObject',
                         'Bitmap', 'Stream', 'Font', 'Color', 'PointF'}) do
    values[#values + 1] = {'a ' .. name, SAMPLES[name], name, ITEM_CLASSES[name] and 'item' or nil}
  end
  for _, name in ipairs({'Sprite', 'SpriteStream', 'Text', 'Spline', 'Linkline', 'Stabiline', 'Layer', 'SynchObject'}) do
    values[#values + 1] = {'the class OLK.' .. name, OLK[name], nil, 'class'}
  end
  ALL_VALUES = values
end

METHODS = {
  Sprite = {
    {'IsInPrivateZone', 0}, {'SetAlpha', 1, 'i'}, {'GetAlpha', 0}, {'SetRender3DIso', 1, 'b'}, {'GetRender3DIso', 0},
    {'SetScaleAnnotation', 1, 'b'}, {'GetScaleAnnotation', 0}, {'SetBitmap', 1, 'object'}, {'GetBitmap', 0},
    {'SetMagnetStepX', 1, 'i'}, {'GetMagnetStepX', 0}, {'SetMagnetStepY', 1, 'i'}, {'GetMagnetStepY', 0},
    {'SetBitmapID', 1, 'i'}, {'GetBitmapID', 0}, {'SetHighlightBitmap', 1, 'object'}, {'GetHighlightBitmap', 0},
    {'AddBitmap', 1, 'object'}, {'GetBitmapCount', 0}, {'GetBitmapAt', 1, 'i'},
    {'SetCurrentLocalBitmapIndex', 1, 'i'}, {'GetCurrentLocalBitmapIndex', 0}, {'SetCurrentBitmapIndex', 1, 'i'},
    {'GetCurrentBitmapIndex', 0}, {'SetLocalOverwriteBitmap', 1, 'object'}, {'GetLocalOverwriteBitmap', 0},
    {'AutoReplace', 2, 'n'}, {'ToSprite', 0},
  },
  SpriteStream = {
    {'SetAlpha', 1, 'i'}, {'GetAlpha', 0}, {'SetStream', 1, 'object'}, {'GetStream', 0}, {'GetStreamID', 0},
    {'ToSpriteStream', 0},
  },
  Text = {
    {'SetText', 1, 's'}, {'GetText', 0}, {'SetFont', 1, 'object'}, {'GetFont', 0}, {'SetColor', 1, 'Color'},
    {'GetColor', 0}, {'SetHighlightColor', 1, 'Color'}, {'GetHighlightColor', 0}, {'SetHAlign', 1, 'u'},
    {'GetHAlign', 0}, {'SetVAlign', 1, 'u'}, {'GetVAlign', 0}, {'SetWordWrap', 1, 'b'}, {'GetWordWrap', 0},
    {'SetUnderline', 1, 'b'}, {'GetUnderline', 0}, {'SetItalic', 1, 'b'}, {'GetItalic', 0}, {'SetBold', 1, 'b'},
    {'GetBold', 0}, {'SetNbLine', 1, 'i'}, {'GetNbLine', 0}, {'SetStartLine', 1, 'i'}, {'GetStartLine', 0},
    {'SetRange', 2, 'i'}, {'MousePress', 3, 'n'}, {'MouseUp', 3, 'n'}, {'MouseDblClick', 3, 'n'},
    {'MouseMove', 2, 'n'}, {'MouseWheel', 3, 'n'}, {'ToText', 0},
  },
  Spline = {
    {'SetPenWidth', 1, 'i'}, {'GetPenWidth', 0}, {'SetColor', 1, 'Color'}, {'GetColor', 0}, {'AddPoint', 3, 'n'},
    {'GetNbPoint', 0}, {'GetPointIndex', 1, 'i'}, {'StartDraw', 0}, {'EndDraw', 0},
  },
  Linkline = {
    {'SetPenWidth', 1, 'n'}, {'GetPenWidth', 0}, {'SetColor', 1, 'Color'}, {'GetColor', 0},
    {'SetStartArrow', 1, 'b'}, {'GetStartArrow', 0}, {'SetEndArrow', 1, 'b'}, {'GetEndArrow', 0},
    {'SetArrowLength', 1, 'i'}, {'GetArrowLength', 0}, {'SetAnchor', 1, 'object'}, {'GetAnchor', 0},
    {'ToLinkLine', 0},
  },
  Stabiline = {
    {'SetPenWidth', 1, 'n'}, {'GetPenWidth', 0}, {'SetColor', 1, 'Color'}, {'GetColor', 0},
    {'SetStartPoint', 2, 'n'}, {'GetStartPointX', 0}, {'GetStartPointY', 0}, {'SetEndPoint', 2, 'n'},
    {'GetEndPointX', 0}, {'GetEndPointY', 0}, {'ToLine', 0},
  },
  Layer = {{'ToLayer', 0}},
}

-- A sound argument of each kind.
SOUND = {i = 1, u = 1, n = 1.5, b = true, s = 'x'}
function SetSoundObjects() SOUND.Color = SAMPLES.Color end

local function Raised(f)
  local ok, e = pcall(f)
  if ok then return nil end
  return tostring(e)
end

-- The failures of one class's table: "" when every call did what it must.
function RunBadInput(className)
  local o = SAMPLES[className]
  local bad = {}
  local function Fail(text) if #bad < 40 then bad[#bad + 1] = text end end
  for _, m in ipairs(METHODS[className]) do
    local name, count, kind = m[1], m[2], m[3]
    if type(o[name]) ~= 'function' then
      Fail(name .. ' is not bound')
    else
      for _, v in ipairs(ALL_VALUES) do
        for _, given in ipairs({count, count + 1, count - 1}) do
          if given >= 0 then
            local args = {}
            for i = 1, given do args[i] = v[2] end
            local e = Raised(function() return o[name](o, table.unpack(args, 1, given)) end)
            local what = className .. ':' .. name .. ' with ' .. given .. ' x ' .. v[1]
            if given ~= count then
              local want = string.format('Error number of arguments (given %d -> expected %d)', given, count)
              if not e or not e:find(want, 1, true) then Fail(what .. ': ' .. tostring(e)) end
            elseif e and v[4] == 'class' and (kind == 'object' or kind == 'Color') and
                   e:find('Expected object of type', 1, true) then
              -- A class table where an object goes: the kit's own refusal.
            elseif kind == 'Color' and v[3] ~= 'Color' then
              if not e or not e:find('Can not get a reference of class OLK::TypeID<class C_TColor>::Name', 1, true) then
                Fail(what .. ': ' .. tostring(e))
              end
            elseif e then
              Fail(what .. ' raised ' .. e)
            end
          end
        end
        -- The value as the receiver, with sound arguments: only an object of the class
        -- itself is one.
        if v[3] ~= className then
          local args = {}
          for i = 1, count do args[i] = SOUND[kind] end
          local answer
          local e = Raised(function() answer = OLK[className][name](v[2], table.unpack(args, 1, count)) end)
          local cast = name:sub(1, 2) == 'To'
          if cast and v[4] == 'item' then
            -- A cast of another table item class's object answers nil.
            if e or answer ~= nil then Fail(className .. '.' .. name .. ' on ' .. v[1] .. ': ' .. tostring(e or answer)) end
          elseif v[3] and (not e or not e:find('Invalid object for this method', 1, true)) then
            Fail(className .. '.' .. name .. ' on ' .. v[1] .. ': ' .. tostring(e))
          elseif not v[3] and not e then
            Fail(className .. '.' .. name .. ' on ' .. v[1] .. ' raised nothing')
          end
        end
      end
    end
  end
  return table.concat(bad, '\n')
end
return ''
)";

// Fixture whose C++ side makes the resources and whose Lua side, loaded from kTables, holds the
// rest in globals: SAMPLES has one object per class, and ALL_VALUES has 34 rows (13 plain values,
// 13 objects, 8 class tables). The tests change the objects in SAMPLES in place, so within one
// test a call sees what earlier calls left behind. A new class to cover needs a sample in
// MakeSamples, a row list in METHODS and its name in the loop of the first test.
class ShapesBadInput : public C_TSynchObjectWorld
{
protected:
    // The order matters: the resources come first, then the globals with their ids, then the table
    // chunk, and last the call that builds the samples from all of these.
    void SetUp() override
    {
        C_TSynchObjectWorld::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this test
        // the steps below would run on a half-built world.
        if (HasFatalFailure()) return;
        m_picture = LocalPicture(QStringLiteral("bad_picture.png"), 20, 10);
        // Made without a name, so its id is the one way the Lua side can reach it, through
        // BAD_STREAM.
        m_stream = m_resources->CreateResource(C_TResource::TVideoStream, C_TResource::TLocal, QString(), QString(), false,
                                               false, 1, 0);
        // An id of 0 stands for no resource; stopping here keeps a failed creation from showing up
        // later as odd answers of the Stream sample.
        ASSERT_NE(m_stream, 0u);
        // The returned id is not kept, because MakeSamples finds the font by name. The name here
        // must therefore stay the same as in its Font('shape_font', 0).
        Font(QStringLiteral("shape_font"), QStringLiteral("Arial"), 24);
        // Hands the ids over as Lua globals: ids 7 and 8 would give the chunk "BAD_PICTURE = 7
        // BAD_STREAM = 8", two statements that Lua accepts without a separator. An empty result
        // means that the chunk ran without an error.
        ASSERT_EQ(Run(QStringLiteral("BAD_PICTURE = %1 BAD_STREAM = %2").arg(m_picture).arg(m_stream).toUtf8()), QString());
        // This only defines tables and functions and ends in return '', which matches the empty
        // text expected. No sample exists yet.
        ASSERT_EQ(Run(kTables), QString());
        // SetSoundObjects copies SAMPLES.Color into SOUND, so it has to follow MakeSamples; the
        // other way round it would index a nil SAMPLES.
        ASSERT_EQ(Run("MakeSamples() SetSoundObjects()"), QString());
        Log();
    }
    // Both ids stay 0 until SetUp has made the resources.
    quint32 m_picture = 0;
    quint32 m_stream = 0;
};

// Every own method of every class, with every bad value, at every count and as the receiver.
TEST_F(ShapesBadInput, EveryOwnMethodTakesBadArgumentsAsTheKitConvertsThem)
{
    // The count is taken after SetUp, so the items behind the samples are already in it.
    const int items = m_manager->GetItemIDs().size();
    // Each name must have a row list in METHODS, since RunBadInput walks METHODS[className] with
    // ipairs and would raise on nil. SynchObject has none, so it serves only as an argument and as
    // a wrong receiver.
    for (const char* className : {"Sprite", "SpriteStream", "Text", "Spline", "Linkline", "Stabiline", "Layer"}) {
        // RunBadInput returns its failures joined by newlines, at most 40, so an empty text is a
        // pass. A method of one argument such as SetAlpha is called 34 x 3 = 102 times on its own
        // object, with 1, 2 and 0 arguments; a negative count is skipped. The explicit bounds of
        // table.unpack keep nils as counted arguments. It is then called on the 33 values that are
        // not of its class: there a To... cast answers nil for another item class, other objects
        // must raise the invalid object error, and plain values and class tables must raise
        // something.
        EXPECT_EQ(Eval(QByteArray("RunBadInput('") + className + "')"), QString()) << className;
        // Still an object of its class that answers.
        EXPECT_EQ(Eval(QByteArray("OLK.type(SAMPLES.") + className + ")"), QString::fromLatin1(className));
    }
    // This also covers the casts and the calls on wrong receivers, which must neither make an item
    // nor remove one.
    EXPECT_EQ(m_manager->GetItemIDs().size(), items) << "no call made or deleted an item";
}

// What the conversions store: the answers of each setter's getter after a bad value.
TEST_F(ShapesBadInput, BadValuesAreStoredAsTheKitConvertsThem)
{
    // One row: a chunk that calls a setter, and an expression evaluated afterwards in a separate
    // run.
    struct Case
    {
        QByteArray call;
        QByteArray answer;  // the expression read back
        // Compared as text, so the form counts too: a whole number reads "12", a fraction "2.5",
        // an overflowed single "inf".
        QString expected;
    };
    // Rows run in order on the same samples, so '12.5' leaves 12 and 'abc' must then bring it down
    // to 0. The value -7.9 gives -7, as the cut goes towards zero. For the long accented text, one
    // byte for the 'a' and two for each following character leave room for 29999 of them: 1 + 2 x
    // 29999 = 59999, while one more would make 60001. The last row looks the answer up in a table
    // with two keys, so both the whole text and the part before the zero byte pass.
    const QList<Case> cases = {
        // Integers: a numeric text reads as its number truncated, anything else as 0.
        {"SAMPLES.Sprite:SetAlpha('12.5')", "SAMPLES.Sprite:GetAlpha()", "12"},
        {"SAMPLES.Sprite:SetAlpha('abc')", "SAMPLES.Sprite:GetAlpha()", "0"},
        {"SAMPLES.Sprite:SetAlpha(nil)", "SAMPLES.Sprite:GetAlpha()", "0"},
        {"SAMPLES.Sprite:SetAlpha({})", "SAMPLES.Sprite:GetAlpha()", "0"},
        {"SAMPLES.Sprite:SetAlpha(SAMPLES.Text)", "SAMPLES.Sprite:GetAlpha()", "0"},
        {"SAMPLES.Sprite:SetAlpha(-7.9)", "SAMPLES.Sprite:GetAlpha()", "-7"},
        {"SAMPLES.Sprite:SetMagnetStepX('20')", "SAMPLES.Sprite:GetMagnetStepX()", "20"},
        {"SAMPLES.Text:SetNbLine(true)", "SAMPLES.Text:GetNbLine()", "0"},
        {"SAMPLES.Text:SetRange('3', '2')", "SAMPLES.Text:GetNbLine() .. ' ' .. SAMPLES.Text:GetStartLine()", "3 2"},
        {"SAMPLES.Linkline:SetArrowLength('abc')", "SAMPLES.Linkline:GetArrowLength()", "0"},
        // Numbers: a numeric text is its number, anything else 0; singles round.
        {"SAMPLES.Stabiline:SetStartPoint('12.5', 'abc')",
         "SAMPLES.Stabiline:GetStartPointX() .. ' ' .. SAMPLES.Stabiline:GetStartPointY()", "12.5 0"},
        {"SAMPLES.Stabiline:SetPenWidth(nil)", "SAMPLES.Stabiline:GetPenWidth()", "0"},
        {"SAMPLES.Linkline:SetPenWidth('2.5')", "SAMPLES.Linkline:GetPenWidth()", "2.5"},
        {"SAMPLES.Stabiline:SetEndPoint(1e300, -1e300)",
         "SAMPLES.Stabiline:GetEndPointX() .. ' ' .. SAMPLES.Stabiline:GetEndPointY()", "inf -inf"},
        // Booleans: nil and false are false, anything else true.
        {"SAMPLES.Sprite:SetRender3DIso('abc')", "SAMPLES.Sprite:GetRender3DIso()", "true"},
        {"SAMPLES.Sprite:SetRender3DIso(nil)", "SAMPLES.Sprite:GetRender3DIso()", "false"},
        {"SAMPLES.Text:SetBold(0)", "SAMPLES.Text:GetBold()", "true"},
        {"SAMPLES.Linkline:SetEndArrow({})", "SAMPLES.Linkline:GetEndArrow()", "true"},
        {"SAMPLES.Linkline:SetEndArrow(false)", "SAMPLES.Linkline:GetEndArrow()", "false"},
        // Objects of another class arrive as nil.
        {"SAMPLES.Sprite:AddBitmap(SAMPLES.Stream)", "SAMPLES.Sprite:GetBitmapCount()", "0"},
        {"SAMPLES.Sprite:SetHighlightBitmap(SAMPLES.Font)", "tostring(SAMPLES.Sprite:GetHighlightBitmap())", "nil"},
        {"SAMPLES.SpriteStream:SetStream(SAMPLES.Bitmap)", "SAMPLES.SpriteStream:GetStreamID()", "0"},
        {"SAMPLES.Text:SetFont(SAMPLES.Bitmap)", "tostring(SAMPLES.Text:GetFont())", "nil"},
        {"SAMPLES.Linkline:SetAnchor(SAMPLES.Color)", "tostring(SAMPLES.Linkline:GetAnchor())", "nil"},
        // Texts: nil is empty, a number its text; at most 60000 characters.
        {"SAMPLES.Text:SetText(nil)", "SAMPLES.Text:GetText()", ""},
        {"SAMPLES.Text:SetText(42)", "SAMPLES.Text:GetText()", "42"},
        {"SAMPLES.Text:SetText(string.rep('x', 70000))", "#SAMPLES.Text:GetText()", "60000"},
        // The record keeps a text within 60000 UTF-8 bytes, of whole characters.
        {"SAMPLES.Text:SetText('a' .. string.rep('\\xc3\\xa9', 70000))",
         "#SAMPLES.Text:GetText() .. ' ' .. tostring(SAMPLES.Text:GetText():sub(-2) == '\\xc3\\xa9')", "59999 true"},
        {"SAMPLES.Text:SetText('a\\7b\\7')", "SAMPLES.Text:GetText() == 'a\\7b\\7'", "true"},
        {"SAMPLES.Text:SetText('a\\0b')", "({['a\\0b'] = true, a = true})[SAMPLES.Text:GetText()]", "true"},
    };
    for (const Case& c : cases) {
        // Checked apart from the answer, because a setter that raised would leave the old value,
        // which could happen to equal the expected one. EXPECT lets the remaining rows run.
        EXPECT_EQ(Run(c.call), QString()) << c.call.constData();
        EXPECT_EQ(Eval(c.answer), c.expected) << c.call.constData();
    }
}

// NaN, infinities and out-of-range numbers for every integer and number argument: stored as
// the conversions give them, read back as numbers, and the next step and the scene objects'
// rebuild stay clean.
TEST_F(ShapesBadInput, ExtremeNumbersReachTheSceneObjectsCleanly)
{
    // Gives the shapes content before the extremes arrive: a parent, a picture, three lines of
    // text for the line window, and an anchor. The anchor is the sprite, whose own size and
    // position the loop below sets to the same extremes.
    ASSERT_EQ(Run("for _, name in ipairs({'Sprite', 'Text', 'Spline', 'Linkline', 'Stabiline'}) do\n"
                  "  TSetParent(SAMPLES[name]:GetID(), 65)\n"
                  "end\n"
                  "SAMPLES.Sprite:SetBitmap(Bitmap(BAD_PICTURE))\n"
                  "SAMPLES.Text:SetText('a\\nb\\nc')\n"
                  "SAMPLES.Linkline:SetAnchor(SAMPLES.Sprite)\n"),
              QString());
    MakeScenes();
    // One step with ordinary values first, so that the loop starts from a scene that has already
    // been updated.
    Step();
    // These are Lua expressions, worked out by the script. The last two lie just outside a signed
    // 32-bit integer: 2147483648 is one above its maximum and -2147483649 one below its minimum,
    // as ^ binds tighter than the minus sign.
    for (const QByteArray value : {"0/0", "1/0", "-1/0", "2^53 + 1", "1e300", "-1e300", "2^31", "-2^31 - 1"}) {
        const QByteArray v = value;
        // All calls share one chunk, so the first one that raises skips those after it, and the
        // message from Run is the clue to which it was.
        const QByteArray code = "local v = " + v + "\n"
                                "SAMPLES.Sprite:SetAlpha(v) SAMPLES.Sprite:SetMagnetStepX(v) SAMPLES.Sprite:SetCurrentBitmapIndex(v)\n"
                                "SAMPLES.Sprite:GetBitmapAt(v) SAMPLES.Sprite:SetSize(v, v) SAMPLES.Sprite:SetPos(v, v, v)\n"
                                "SAMPLES.Text:SetRange(v, v) SAMPLES.Text:SetStartLine(v) SAMPLES.Text:SetHAlign(v)\n"
                                "SAMPLES.Text:SetVAlign(v)\n"
                                "SAMPLES.Spline:SetPenWidth(v) SAMPLES.Spline:GetPointIndex(v)\n"
                                "SAMPLES.Linkline:SetPenWidth(v) SAMPLES.Linkline:SetArrowLength(v)\n"
                                "SAMPLES.Stabiline:SetPenWidth(v) SAMPLES.Stabiline:SetStartPoint(v, v)\n"
                                "SAMPLES.Stabiline:SetEndPoint(v, v)\n";
        EXPECT_EQ(Run(code), QString()) << v.constData();
        // Only the type is compared: NaN is unequal even to itself, yet Lua's type() calls it a
        // number, as it does the infinities. A getter that answered nil would fail here.
        for (const char* getter : {"SAMPLES.Sprite:GetAlpha()", "SAMPLES.Sprite:GetMagnetStepX()", "SAMPLES.Text:GetNbLine()",
                                   "SAMPLES.Text:GetStartLine()", "SAMPLES.Text:GetHAlign()", "SAMPLES.Spline:GetPenWidth()",
                                   "SAMPLES.Linkline:GetArrowLength()", "SAMPLES.Stabiline:GetEndPointX()"})
            EXPECT_EQ(Eval(QByteArray("type(") + getter + ")"), QStringLiteral("number")) << v.constData() << " " << getter;
        // The same five classes that were given a parent above.
        for (const char* name : {"Sprite", "Text", "Spline", "Linkline", "Stabiline"}) {
            C_TItem* item = ItemOf(QByteArray("SAMPLES.") + name);
            // ASSERT leaves the test at once, which keeps the next line from using a null item.
            ASSERT_NE(item, nullptr) << name;
            // Rebuilds the scene object while the item holds the extreme values, so that building
            // is tried with them and not just updating.
            item->CreateSceneObject(false, true);
        }
        // Runs after all five rebuilds, so the step meets the new objects together, the link line
        // and its anchor included.
        Step();
        m_manager->ProcessPendingItems(false);
    }
}

}  // namespace ShapesBadInputTest
