-- The demo world's table package. It draws one card of its own, a rounded picture of the
-- package left of the table's boxes; the table's items come from the room server. Each entry function gives the answer that lets the program go on: true
-- where the program reads a truth. Dropped and pasted files become local documents right of
-- the boxes.

function TInitLocal(startText)
  return true
end

function TInitGlobalRes(savedTable)
  return true
end

function TInitGlobal(savedTable)
  local b = OLK.Bitmap(0)
  b:InitializeRound("demo_card", "TPackage", "card.png", false, 16)
  local card = OLK.Sprite(0, false)
  TSetParent(card:GetID(), 65)
  card:SetPos(-300, 0, 20)
  card:SetSize(100, 100)
  card:SetBitmap(b)
  TLog("DemoTable card " .. b:GetID())
  return true
end

function TStartSession(started)
  return true
end

function TExport()
  return true
end

function TTryToQuit(reason)
  return true
end

function TCancelQuit()
  return true
end

function TShut()
  return true
end

function TFrameUpdate()
  return true
end

function TSessionError(code)
  TLog("DemoTable session error " .. code)
end

-- Documents sit right of the table's boxes: a layer at (200, 0) of the table holding one
-- sprite per page, 120 wide and 130 apart. Per document id: its layer, page height and page
-- sprites (a text document: its text item). A placeholder (no pages yet) becomes the document
-- when the converter hands its id back, so the pages land where the placeholder was.
TABLE_SCENE = 65
DOCUMENT_X = 200
DOCUMENT_Y = 0
PAGE_WIDTH = 120
PAGE_STEP = 130
DOCUMENTS = {}

local function PageHeight(width, height)
  if width <= 0 or height <= 0 then return PAGE_WIDTH end
  return PAGE_WIDTH * height / width
end

local function NewDocument(width, height)
  local layer = OLK.Layer(0, false)
  local id = layer:GetID()
  TSetParent(id, TABLE_SCENE)
  layer:SetPos(DOCUMENT_X, DOCUMENT_Y, 20)
  DOCUMENTS[id] = {layer = layer, height = PageHeight(width, height), pages = {}}
  return id
end

function TCreateATxtDoc(name, text)
  local item = OLK.Text(0, false)
  TSetParent(item:GetID(), TABLE_SCENE)
  item:SetPos(DOCUMENT_X, DOCUMENT_Y, 20)
  item:SetSize(240, 120)
  item:SetFont(OLK.Font("verdana", 14))
  item:SetColor(OLK.Color(255, 255, 255, 255))
  item:SetWordWrap(true)
  item:SetText(text)
  DOCUMENTS[item:GetID()] = {text = item}
  TLog("DemoTable text document " .. item:GetID())
  return item:GetID()
end

function TDeployADocument(name, left, top, right, bottom, pages, width, height, kind, alpha)
  return NewDocument(width, height)
end

function TCreateADocument(name, pages, width, height, placeholder, origin, kind, alpha)
  local held = DOCUMENTS[placeholder]
  -- A placeholder the user deleted meanwhile gives way to a new layer.
  if held and held.layer and TItemExists(placeholder) then
    held.height = PageHeight(width, height)
    return placeholder
  end
  DOCUMENTS[placeholder] = nil
  return NewDocument(width, height)
end

-- The demo table takes no spreadsheet.
function TCheckExcelFile(path)
  return false
end

function TAddPageToDocument(document, resource)
  local doc = DOCUMENTS[document]
  if not (doc and doc.layer) or resource == 0 or not TItemExists(document) then return false end
  local page = OLK.Sprite(0, false)
  TSetParent(page:GetID(), document)
  page:SetPos(PAGE_STEP * #doc.pages, 0, 1)
  page:SetBitmapID(resource)
  page:SetSize(PAGE_WIDTH, doc.height)
  doc.pages[#doc.pages + 1] = page
  return true
end

function TEndDocument(document)
  local doc = DOCUMENTS[document]
  if doc and doc.pages then TLog("DemoTable document " .. document .. " with " .. #doc.pages .. " pages") end
end

function TPlateformCallBack(name, ...)
  return true
end

function TProjectorUpdate(a, b, on)
end

function TLoadItem(id, kind, folder)
  return true
end

function TSetSelectedRoom(room)
  return true
end

function TIsTableOpen(zone)
  return true
end

-- The demo table's box that a user drags: the grab takes the item, each move puts it under
-- the pointer again, and the first button release drops it and gives it back.
DragBox = OLK.Sprite.DragBox
-- A Sprite's script object names its picture through Bitmap; without the script resource
-- classes the package gives the picture's number itself.
if Bitmap == nil then
  function Bitmap(id) return id end
end
-- Per item id: the grab point, in the item's frame, while a drag runs.
DRAGGING = {}

local function FollowPointer(id, grab, x, y)
  local px = TGetPropertyValue(id, 1, 0)
  local py = TGetPropertyValue(id, 1, 1)
  TSetPropertyValue(id, 1, 0, px + x - grab.x, py + y - grab.y)
end

function DragBox:OnDrag(p, x, y)
  local id = self:GetID()
  DRAGGING[id] = {x = x, y = y}
  TBeginMove(id, p, x, y)
  self:RegisterEvent(EventMouseMove)
  self:RegisterEvent(EventMouseUp)
end

function DragBox:MouseMove(x, y)
  local id = self:GetID()
  local grab = DRAGGING[id]
  if grab then FollowPointer(id, grab, x, y) end
end

function DragBox:MouseUp(button, x, y)
  local id = self:GetID()
  local grab = DRAGGING[id]
  if not grab then return end
  DRAGGING[id] = nil
  FollowPointer(id, grab, x, y)
  TEndMove(id)
  TRelease(id)
  self:UnregisterEvent(EventMouseMove)
  self:UnregisterEvent(EventMouseUp)
end
