-- Document fixture package for the tests of the resource, stream, shared-file, workbook, editor
-- and Sys classes (tests/olk): the entry functions give their neutral answers, and the fixture
-- subclasses note their calls through OLK.Test.Note as "<name> <argument> ...".

function TInitLocal(startText) return true end
function TInitGlobalRes(savedTable) return true end
function TInitGlobal(savedTable) return true end
function TStartSession(started) return true end
function TExport() return true end
function TTryToQuit(reason) return true end
function TCancelQuit() return true end
function TShut() return true end
function TFrameUpdate() return true end
function TPlateformCallBack(name, ...) return true end
function TProjectorUpdate(a, b, on) end
function TLoadItem(id, kind, folder) return true end
function TSetSelectedRoom(room) return true end
function TIsTableOpen(zone) return true end

local function Note(name, ...)
  local parts = {name}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  -- The test native where the world registered it, else the event worlds' note().
  local text = table.concat(parts, ' ')
  if OLK.Test and OLK.Test.Note then OLK.Test.Note(text) else note(text) end
end

-- The document entry points note their arguments; the create calls give 100, 101 and so on
-- (a test sets NEXT_DOCUMENT = 0 to make them fail), and TCheckExcelFile takes a workbook
-- while TAKE_WORKBOOKS is true.
NEXT_DOCUMENT = 100
TAKE_WORKBOOKS = false
local function NewDocument()
  local id = NEXT_DOCUMENT
  if id ~= 0 then NEXT_DOCUMENT = id + 1 end
  return id
end
function TSessionError(code) Note('TSessionError', code) end
function TCreateATxtDoc(name, text) Note('TCreateATxtDoc', name, text) return NewDocument() end
function TDeployADocument(name, left, top, right, bottom, pages, width, height, kind, alpha)
  Note('TDeployADocument', name, left, top, right, bottom, pages, width, height, kind, alpha)
  return NewDocument()
end
function TCreateADocument(name, pages, width, height, placeholder, origin, kind, alpha)
  Note('TCreateADocument', name, pages, width, height, placeholder, origin, kind, alpha)
  return NewDocument()
end
function TCheckExcelFile(path) Note('TCheckExcelFile', path) return TAKE_WORKBOOKS end
function TAddPageToDocument(document, resource) Note('TAddPageToDocument', document, resource) return true end
function TEndDocument(document) Note('TEndDocument', document) end

-- A sprite subclass whose CreateGlobal receives Sys.New's third argument.
function OLK.Sprite.Card:CreateGlobal(a, b)
  Note('Card.CreateGlobal', self:GetID(), a, b)
end

-- Return pressed in a GUIEdit(n) editor of the script's own.
function EditOnReturnPressed(number)
  Note('EditOnReturnPressed', number)
end
