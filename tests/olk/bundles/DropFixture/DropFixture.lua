-- Drop fixture package for the drag-and-drop tests (tests/renderer): the entry functions give
-- their neutral answers, and the drop methods of Layer and Sprite objects note every call
-- through OLK.Test.Note as "<name> <item id> <argument> ...". A test names in DELETE the items
-- a handler deletes ("<method> <item id>" -> list of ids).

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

DELETE = {}

local function Note(name, id, ...)
  local parts = {name, tostring(id)}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  OLK.Test.Note(table.concat(parts, ' '))
end

local function DeleteListed(name, id)
  for _, victim in ipairs(DELETE[name .. ' ' .. tostring(id)] or {}) do TDeleteItem(victim) end
end

local function Noting(name, answer)
  return function(self, ...)
    local id = self:GetID()
    Note(name, id, ...)
    DeleteListed(name, id)
    return answer
  end
end

for _, class in ipairs({OLK.Layer, OLK.Sprite}) do
  class.OnAttach = Noting('OnAttach')
  class.OnDrop = Noting('OnDrop')
  class.BeforeRelease = Noting('BeforeRelease', false)
end
