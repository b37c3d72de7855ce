-- AppProbe fixture package: once the session starts, its scripts reach the application
-- classes (App, Room, RoomItem, the dialog box) and log each answer as "probe <what>
-- <answer>"; the dialog box's answer comes back through an event receiver.
-- The other entry functions give the answer that lets the program go on.

function TInitLocal(startText) return true end
function TInitGlobalRes(savedTable) return true end
function TInitGlobal(savedTable) return true end
function TExport() return true end
function TTryToQuit(reason) return true end
function TCancelQuit() return true end
function TShut() return true end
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
function TFrameUpdate() return true end

function OLK.EventReceiver.AppProbe:DialogBoxEvent(id, button)
  TLog("probe dialog " .. tostring(id) .. " " .. tostring(button))
end
RECEIVER = OLK.EventReceiver.AppProbe()

function TStartSession(started)
  local app = OLK.App()
  TLog("probe me " .. app:GetRoom():GetMe():GetName())
  TLog("probe rooms " .. app:GetRoomsList():length())
  TLog("probe pswd [" .. app:GetStringConf("Pswd") .. "]")
  app:GetRoom():SetSecrecy(2)
  TLog("probe link " .. app:GetRoom():GetInfo():CreateLink("2024.05.01 14:30", 3600, "probe"))
  app:ShowDialogBox("probe", "x", 6, 4, 1, 60)
  return true
end
