-- Shapes fixture package for the render check (tests/olk): the entry functions give their
-- neutral answers, and MakeShapes builds the check's scene from the ids of four pictures.

function TInitLocal(startText) return true end
function TInitGlobalRes(savedTable) return true end
function TInitGlobal(savedTable) return true end
function TStartSession(started) return true end
function TExport() return true end
function TTryToQuit(reason) return true end
function TCancelQuit() return true end
function TShut() return true end
function TFrameUpdate() return true end
function TSessionError(code) end
function TCreateATxtDoc(name, text) return 0 end
function TDeployADocument(name, left, top, right, bottom, first, second, third, kind, flag) return 0 end
function TCreateADocument(name, pages, width, height, converter, flag, kind, alpha) return 0 end
function TCheckExcelFile(path) return false end
function TAddPageToDocument(document, resource) return true end
function TEndDocument(document) end
function TPlateformCallBack(name, ...) return true end
function TProjectorUpdate(a, b, on) end
function TLoadItem(id, kind, folder) return true end
function TSetSelectedRoom(room) return true end
function TIsTableOpen(zone) return true end

-- Scene 15's item.
SHAPES_SCENE = 65
-- The objects MakeShapes made, by role.
SHAPES = {}

-- The object under that parent item, at (x, y, z) of its parent.
local function Place(object, parent, x, y, z)
  TSetParent(object:GetID(), parent)
  object:SetPos(x, y, z)
  return object
end

-- Local items under scene 15, all at z 1 but the background: a grey background, a sprite S
-- with two pictures (red shown), a yellow text, a magenta stabiline, two white sprites joined
-- by a cyan link line, and a green spline stroke under a layer. Answers the ids of S, the
-- text, the stabiline, the link line and the spline.
function MakeShapes(grey, red, blue, white)
  local scene = SHAPES_SCENE

  local back = Place(OLK.Sprite(0, false), scene, 0, 0, 0)
  back:SetBitmap(Bitmap(grey))
  back:SetSize(4000, 4000)

  local s = Place(OLK.Sprite(0, false), scene, -250, -150, 1)
  s:SetBitmap(Bitmap(red))
  s:AddBitmap(Bitmap(blue))

  local t = Place(OLK.Text(0, false), scene, 250, -150, 1)
  t:SetText("HHHH")
  t:SetFont(Font("shape_font", 0))
  t:SetSize(240, 60)
  t:SetColor(Color(255, 255, 0, 255))

  local line = Place(OLK.Stabiline(0, false), scene, -200, 100, 1)
  line:SetStartPoint(-100, 0)
  line:SetEndPoint(100, 0)
  line:SetPenWidth(6)
  line:SetColor(Color(255, 0, 255, 255))

  local w1 = Place(OLK.Sprite(0, false), scene, 50, 100, 1)
  w1:SetBitmap(Bitmap(white))
  local w2 = Place(OLK.Sprite(0, false), scene, 250, 100, 1)
  w2:SetBitmap(Bitmap(white))
  local link = OLK.Linkline(0, false)
  TSetParent(link:GetID(), w1:GetID())
  link:SetZ(1)
  link:SetAnchor(w2)
  link:SetPenWidth(4)
  link:SetColor(Color(0, 255, 255, 255))

  local layer = Place(OLK.Layer(0, false), scene, 0, 0, 1)
  local spline = OLK.Spline(0, false)
  TSetParent(spline:GetID(), layer:GetID())
  spline:SetZ(1)
  spline:SetPenWidth(8)
  spline:SetColor(Color(0, 128, 0, 255))
  -- One stroke of three points: its point count, then x and y of each, in a stroke buffer
  -- of 51 floats.
  local stroke = {3, -300, 200, -200, 200, -100, 200}
  for i = #stroke + 1, 51 do stroke[i] = 0 end
  local id = spline:GetID()
  TAddItemProperty(id, nil, 100, "TLong", 1, 1)
  TAddItemProperty(id, nil, 101, "TDouble", 51, table.unpack(stroke))

  SHAPES = {background = back, sprite = s, text = t, stabiline = line, white1 = w1, white2 = w2,
            linkline = link, layer = layer, spline = spline}
  return s:GetID(), t:GetID(), line:GetID(), link:GetID(), spline:GetID()
end
