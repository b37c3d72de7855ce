-- Test table package.
-- Each entry function notes its name in CALLS, in call order, and gives its neutral answer.
CALLS = {}

local function Note(name)
  CALLS[#CALLS + 1] = name
end

function TInitLocal(startText) Note("TInitLocal") return true end
function TInitGlobalRes(savedTable) Note("TInitGlobalRes") return true end
function TInitGlobal(savedTable) Note("TInitGlobal") return true end
function TStartSession(started) Note("TStartSession") return true end
function TExport() Note("TExport") return true end
function TTryToQuit(reason) Note("TTryToQuit") return true end
function TCancelQuit() Note("TCancelQuit") return true end
function TShut() Note("TShut") return true end
function TFrameUpdate() Note("TFrameUpdate") return true end
function TSessionError(code) Note("TSessionError") end
function TCreateATxtDoc(name, text) Note("TCreateATxtDoc") return 0 end
function TDeployADocument(name, left, top, right, bottom, first, second, third, kind, flag) Note("TDeployADocument") return 0 end
function TCreateADocument(name, pages, width, height, converter, flag, kind, alpha) Note("TCreateADocument") return 0 end
function TCheckExcelFile(path) Note("TCheckExcelFile") return false end
function TAddPageToDocument(document, resource) Note("TAddPageToDocument") return true end
function TEndDocument(document) Note("TEndDocument") end
function TPlateformCallBack(name, ...) Note("TPlateformCallBack") return true end
function TProjectorUpdate(a, b, on) Note("TProjectorUpdate") end
function TLoadItem(id, kind, folder) Note("TLoadItem") return true end
function TSetSelectedRoom(room) Note("TSetSelectedRoom") return true end
function TIsTableOpen(zone) Note("TIsTableOpen") return true end
