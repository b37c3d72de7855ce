-- KeyProbe fixture package: the table view's script classes in the real program. Its
-- session keeps a Ctrl+S shortcut whose Callback logs and asks for the exit, which the next
-- frame update makes (globals run inside the update step). Its third frame update once the
-- demo table's green sprite is there (the table lays its sprites after the session starts)
-- logs the last scene's id, the view's size, where scene point (0, 0) lands on the widget,
-- and what the two searches find there, as "keyprobe <what> <answer>".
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

-- Frame updates since the session started and the green sprite came; nil before the start.
KEYPROBE_FRAMES = nil
KEYPROBE_EXIT = false
-- The demo table's green sprite, at scene point (0, 0).
KEYPROBE_GREEN = 3355445

local KeyProbe = OLK.Shortcut.KeyProbe
function KeyProbe:Callback()
  TLog("keyprobe shortcut")
  KEYPROBE_EXIT = true
  return true
end

function TStartSession(started)
  probe = KeyProbe("Ctrl+S")
  KEYPROBE_FRAMES = 0
  return true
end

local function Report()
  local renderer = OLK.Renderer()
  local scene = renderer:GetScene()[16]
  TLog("keyprobe scene " .. scene:GetID())
  TLog("keyprobe size " .. renderer:GetWidth() .. " " .. renderer:GetHeight())
  local point = scene:SceneToScreen(0, 0)
  local sx, sy = point:GetX(), point:GetY()
  TLog("keyprobe point " .. sx .. " " .. sy)
  local found = renderer:FindObject(sx, sy, -1, nil, -1, 0)
  TLog("keyprobe find " .. (found and found:GetID() or "nil"))
  TLog("keyprobe findn " .. renderer:FindNObjects(-1, sx, sy, -1, nil, -1, 0):lenght())
end

function TFrameUpdate()
  if KEYPROBE_FRAMES == nil then return true end
  if KEYPROBE_EXIT then
    KEYPROBE_EXIT = false
    TExit()
    return true
  end
  if KEYPROBE_FRAMES == 0 and not TItemExists(KEYPROBE_GREEN) then return true end
  KEYPROBE_FRAMES = KEYPROBE_FRAMES + 1
  if KEYPROBE_FRAMES == 3 then Report() end
  return true
end
