-- The home package: the home screen outside a table. It places the login, join and account
-- panels through the GUI wrappers as the login status changes, and lists the account's rooms
-- on its own table, each joined by a click. Its other entry functions give the answers that
-- let the program go on: true where the program reads a truth, 0 where it reads a document
-- number.

-- The scene the home draws in: the only one shown outside a table.
HOME_SCENE = 65
-- The room list, in screen pixels from the window's top left corner: a column at the left
-- edge, narrower than the space the centred panels leave there in the smallest window.
HOME_LIST = {left = 20, top = 60, pitch = 44, logo = 32, gap = 10, nameWidth = 170, nameHeight = 32, z = 10}
-- Login status values of OnLoginStatusChanged.
local STATUS_SIGNED_IN = 1
local STATUS_CREATE_ACCOUNT = 5
local SIGNED_OUT = {[0] = true, [2] = true, [3] = true}

-- The home's state: the panels' wrappers, the entries by room id and by item, the rooms
-- shown in list order, and where the list was last placed.
HOME = {gui = nil, entries = {}, byItem = {}, shown = {}, listShown = false}

local function Log(text)
  OLK.Sys.Log("HOME > " .. text)
end

-- The wrappers live as long as this script state; one root hands them out.
local function Gui()
  if HOME.gui == nil then HOME.gui = GUI() end
  return HOME.gui
end

-- Centred, and placed at once: a margin setter repositions the panel in its parent, and
-- showing it places it too.
local function Centre(panel)
  panel:SetDock(DK_Center)
  panel:SetMarginLeft(0)
end

local function Show(panel)
  Centre(panel)
  panel:SetVisible(true)
end

-- ---- the room list

-- A click on an entry's logo or name joins its room.
HomeRoomLogo = OLK.Sprite.HomeRoomLogo
HomeRoomName = OLK.Text.HomeRoomName

local function JoinEntryOf(object)
  local entry = HOME.byItem[object:GetID()]
  if entry then entry.room:Join("", "") end
  return true
end

function HomeRoomLogo:OnClick(button, x, y) return JoinEntryOf(self) end
function HomeRoomName:OnClick(button, x, y) return JoinEntryOf(self) end

-- The room's cached logo as a picture of the home, or nil when the cache holds none.
local function LogoBitmap(room)
  local file = room:GetResFile()
  if file == "" then return nil end
  local bitmap = Bitmap(0)
  bitmap:Initialize("home_logo_" .. room:GetID(), "TCache", file, false, false)
  if bitmap:GetID() == 0 then return nil end
  return bitmap
end

-- A local object of the home scene, hidden until placed; the pointer picks it (focus flag).
local function NewObject(class)
  local object = class(0, false)
  TSetParent(object:GetID(), HOME_SCENE)
  object:SetFocus(true)
  object:SetVisible(false)
  return object
end

-- One entry per room, made once: its logo sprite (none without a cached logo) and its name.
local function EntryFor(room)
  local id = room:GetID()
  local entry = HOME.entries[id]
  if entry == nil then
    entry = {}
    local bitmap = LogoBitmap(room)
    if bitmap then
      entry.logo = NewObject(HomeRoomLogo)
      entry.logo:SetBitmap(bitmap)
      HOME.byItem[entry.logo:GetID()] = entry
    end
    entry.name = NewObject(HomeRoomName)
    entry.name:SetFont(Font("verdana", 14))
    entry.name:SetColor(Color(255, 255, 255, 255))
    entry.name:SetHAlign(OLKTextAlignLeft)
    entry.name:SetVAlign(OLKTextAlignCenter)
    HOME.byItem[entry.name:GetID()] = entry
    HOME.entries[id] = entry
  end
  -- The latest copy: its name, and the record Join hands on.
  entry.room = room
  entry.name:SetText(room:GetName())
  return entry
end

local function SetEntryVisible(entry, visible)
  if entry.logo then entry.logo:SetVisible(visible) end
  entry.name:SetVisible(visible)
end

local function HideRooms()
  for _, entry in pairs(HOME.entries) do SetEntryVisible(entry, false) end
  HOME.shown = {}
  HOME.listShown = false
end

-- Puts the shown entries in their column, from the scene points under the window's top left
-- corner and 100 pixels right of and below it (the scene may be scaled); they show once
-- placed. Done again whenever those points move (the window resized).
local function PlaceRooms()
  if not HOME.listShown then return end
  local x, y = TScreenToScene(HOME_SCENE, 0, 0)
  local x100, y100 = TScreenToScene(HOME_SCENE, 100, 100)
  if x == nil or x100 == nil then return end
  if x == HOME.placedX and y == HOME.placedY and x100 == HOME.placedX100 and y100 == HOME.placedY100 then return end
  HOME.placedX, HOME.placedY, HOME.placedX100, HOME.placedY100 = x, y, x100, y100
  local sx, sy = (x100 - x) / 100, (y100 - y) / 100
  local l = HOME_LIST
  for i, entry in ipairs(HOME.shown) do
    local centreY = y + (l.top + (i - 1) * l.pitch + l.logo / 2) * sy
    if entry.logo then
      entry.logo:SetSize(l.logo * sx, l.logo * sy)
      entry.logo:SetPos(x + (l.left + l.logo / 2) * sx, centreY, l.z)
    end
    entry.name:SetSize(l.nameWidth * sx, l.nameHeight * sy)
    entry.name:SetPos(x + (l.left + l.logo + l.gap + l.nameWidth / 2) * sx, centreY, l.z)
    SetEntryVisible(entry, true)
  end
end

local function ShowRooms()
  HideRooms()
  local rooms = App():GetRoomsList()
  for i = 1, rooms:length() do HOME.shown[#HOME.shown + 1] = EntryFor(rooms[i]) end
  HOME.listShown = true
  HOME.placedX = nil
  PlaceRooms()
  Log("room list (" .. #HOME.shown .. ")")
end

-- ---- the panels

local function ShowSignedOut()
  local gui = Gui()
  gui:GetJoinPanel():SetVisible(false)
  gui:GetCreateAccountPanel():SetVisible(false)
  HideRooms()
  Show(gui:GetLoginPanel())
  Log("login panel")
end

local function ShowSignedIn()
  local gui = Gui()
  gui:GetLoginPanel():SetVisible(false)
  gui:GetCreateAccountPanel():SetVisible(false)
  local join = gui:GetJoinPanel()
  Show(join)
  join:GiveFocus()
  Log("join panel")
  ShowRooms()
end

local function ShowAccount()
  local gui = Gui()
  gui:GetLoginPanel():SetVisible(false)
  Show(gui:GetCreateAccountPanel())
  Log("account panel")
end

-- The home of the current state: at the package's start, and after a table, since the
-- package loads again then.
local function ShowHome()
  -- The login and account panels show each other themselves: both are centred from the start.
  local gui = Gui()
  Centre(gui:GetLoginPanel())
  Centre(gui:GetCreateAccountPanel())
  Centre(gui:GetJoinPanel())
  if App():IsLogged() then ShowSignedIn() else ShowSignedOut() end
end

HomeEvents = OLK.EventReceiver.HomeEvents

function HomeEvents:OnLoginStatusChanged(status)
  if status == STATUS_SIGNED_IN then
    ShowSignedIn()
  elseif status == STATUS_CREATE_ACCOUNT then
    ShowAccount()
  elseif SIGNED_OUT[status] then
    ShowSignedOut()
  end
  return true
end

function HomeEvents:ShowCreateAccount(flag)
  ShowAccount()
  return true
end

-- The window hid every panel; the list goes with them.
function HomeEvents:HideAll()
  HideRooms()
  return true
end

HOME_EVENTS = HomeEvents()

function TInitLocal(startText)
  ShowHome()
  return true
end

function TInitGlobalRes(savedTable)
  return true
end

function TInitGlobal(savedTable)
  return true
end

function TStartSession(started)
  ShowHome()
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
  PlaceRooms()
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

-- The home package takes no spreadsheet.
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
