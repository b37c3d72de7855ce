-- Drag fixture package for the two-client tests (tests/synch): the entry functions give
-- their neutral answers, Setup() makes the items of the check, and the item methods and the
-- receiver note every call through OLK.Test.Note as "<name> <item id> <argument> ...".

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

-- The tag a drag's acquisition carries.
DRAG_TAG = 101
-- The property of the size checks.
SIZED_PROPERTY = 1000

local function Note(name, id, ...)
  local parts = {name, tostring(id)}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  OLK.Test.Note(table.concat(parts, ' '))
end

-- Sprite S, layer L and a plain item R under scene 15 (item 65), all shared; their numbers.
function Setup()
  local scene = 65
  local s = TCreateItem(scene, false)
  TAddItemProperty(s, nil, 1, "TDouble", 4, 0, 0, 1, 0)
  TAddItemProperty(s, nil, 4, "TLong", 1, 1)
  TAddItemProperty(s, nil, 5, "TLong", 1, DRAG_PICTURE)
  TAddItemProperty(s, nil, 8, "TDouble", 2, 100, 100)
  TAddItemProperty(s, nil, SIZED_PROPERTY, "TLong", 2, 0, 0)
  TSetFlag(s, 0)
  TSetFlag(s, 1)
  local l = TCreateItem(scene, false)
  TAddItemProperty(l, nil, 1, "TDouble", 4, -250, -200, 0, 0)
  TAddItemProperty(l, nil, 4, "TLong", 1, 8)
  local r = TCreateItem(scene, false)
  return s, l, r
end

-- Items this client carries after a drag's grant, given back when the button goes up.
CARRIED = {}

function OLK.Sprite:MouseEnter(x, y) Note('MouseEnter', self:GetID(), x, y) end
function OLK.Sprite:MousePress(button, x, y) Note('MousePress', self:GetID(), button, x, y) end
function OLK.Sprite:OnDrag(pointer, x, y)
  Note('OnDrag', self:GetID(), pointer, x, y)
  self:StartDrag(x, y, pointer)
end
function OLK.Sprite:OnAcquire(tag, owner)
  local id = self:GetID()
  Note('OnAcquire', id, tag, owner)
  if tag == DRAG_TAG then
    CARRIED[id] = true
    TSetPropertyValue(id, 1, 0, 300, 200)
    TLock(id)
  end
end
function OLK.Sprite:OnAcquireRefused(tag) Note('OnAcquireRefused', self:GetID(), tag) end
function OLK.Sprite:MouseUp(button, x, y)
  local id = self:GetID()
  Note('MouseUp', id, button, x, y)
  if CARRIED[id] then
    CARRIED[id] = nil
    TEndMove(id)
    TUnlock(id)
    TRelease(id)
  end
end
function OLK.Sprite:BeforeRelease() Note('BeforeRelease', self:GetID()) return false end
function OLK.Sprite:OnUpdate()
  local id = self:GetID()
  Note('OnUpdate', id, TGetPropertyValue(id, 1, 0), TGetPropertyValue(id, 1, 1))
end
function OLK.Sprite:OnLock(user) Note('OnLock', self:GetID(), user) end
function OLK.Sprite:OnUnlock() Note('OnUnlock', self:GetID()) end
function OLK.Sprite:OnReleased() Note('OnReleased', self:GetID()) end

function OLK.SynchObject:MousePress(button, x, y) Note('MousePress', self:GetID(), button, x, y) end

function OLK.EventReceiver.Drag:SystemMessage(text) Note('SystemMessage', '-', text) end
RECEIVER = OLK.EventReceiver.Drag()
