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

local function Note(name, ...)
  local parts = {name}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  -- The test native where the world registered it, else the event worlds' note().
  local text = table.concat(parts, ' ')
  if OLK.Test and OLK.Test.Note then OLK.Test.Note(text) else note(text) end
end

-- A sprite subclass whose CreateGlobal receives Sys.New's third argument.
function OLK.Sprite.Card:CreateGlobal(a, b)
  Note('Card.CreateGlobal', self:GetID(), a, b)
end

-- Return pressed in a GUIEdit(n) editor of the script's own.
function EditOnReturnPressed(number)
  Note('EditOnReturnPressed', number)
end
