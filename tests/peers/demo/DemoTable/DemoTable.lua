-- The demo world's table package. It draws one card of its own, a rounded picture of the
-- package left of the table's boxes; the table's items come from the room server. Each entry function gives the answer that lets the program go on: true
-- where the program reads a truth, 0 where it reads a document number.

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
end

function TCreateATxtDoc(name, text)
  return 0
end

function TDeployADocument(name, left, top, right, bottom, first, second, third, kind, flag)
  return 0
end

function TCreateADocument(name, pages, width, height, converter, flag, kind, alpha)
  return 0
end

-- The demo table takes no spreadsheet.
function TCheckExcelFile(path)
  return false
end

function TAddPageToDocument(document, resource)
  return true
end

function TEndDocument(document)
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
