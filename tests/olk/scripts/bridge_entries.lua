-- Notes every entry call as "name(arg,...)" in calls; answers[name] overrides the answer
-- (a function is called with the arguments), else the entry answers true.
calls = {}
answers = {}
modes = {}

local function note(name, ...)
  local parts = {}
  for i = 1, select('#', ...) do
    parts[i] = tostring((select(i, ...)))
  end
  calls[#calls + 1] = name .. "(" .. table.concat(parts, ",") .. ")"
  modes[name] = OLK.Test.GlobalMode()
  local answer = answers[name]
  if type(answer) == "function" then
    return answer(...)
  end
  if answer == nil then
    return true
  end
  return answer
end

local entries = {
  "TInitLocal", "TInitGlobal", "TInitGlobalRes", "TStartSession", "TExport", "TTryToQuit",
  "TCancelQuit", "TShut", "TFrameUpdate", "TSessionError", "TCreateATxtDoc", "TDeployADocument",
  "TCreateADocument", "TCheckExcelFile", "TAddPageToDocument", "TEndDocument",
  "TPlateformCallBack", "TProjectorUpdate", "TLoadItem", "TSetSelectedRoom", "TIsTableOpen",
}
for _, name in ipairs(entries) do
  _G[name] = function(...) return note(name, ...) end
end

-- Functions reached by name.
M = {}
function M.f(...) return note("M.f", ...) end
function pair(a, b) return note("pair", a, b) end
function boom() error("x", 0) end
