-- Probe fixture package: a table package that, once the session starts, calls globals that
-- reach the back end, the room server, the configuration and the application, and logs each
-- answer as "probe <what> <answer>"; its third frame update after that leaves the table.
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

-- Frame updates since the session started; nil before.
PROBE_FRAMES = nil

local function Answers(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  return table.concat(parts, ' ')
end

function TStartSession(started)
  TUsage("Probe", "up")
  TTSendMessage("hello probe", 0)
  TLog("probe meeting " .. Answers(TGetMeetingInfo("m1")))
  TLog("probe app " .. Answers(TGetAppInfo()))
  TLog("probe os " .. Answers(TGetOS()))
  -- A package may not give itself the developer mode, nor read the stored password.
  TSetConf(18, 1)
  TLog("probe dev " .. Answers(TGetConf(18)))
  TLog("probe pswd [" .. Answers(TGetConf("Pswd")) .. "]")
  PROBE_FRAMES = 0
  return true
end

function TFrameUpdate()
  if PROBE_FRAMES ~= nil then
    PROBE_FRAMES = PROBE_FRAMES + 1
    if PROBE_FRAMES == 3 then TExit() end
  end
  return true
end
