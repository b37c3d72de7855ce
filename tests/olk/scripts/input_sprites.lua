-- Sprite and Layer methods for the pointer-input and drag tests: every call is noted as
-- "<item id> Name(arg,...)" through note(), and answers ANSWERS[name] (nil when unset).
-- An OnDrag starts the drag from the point it got while START_DRAG is true.
ANSWERS = {}
START_DRAG = false

local function args(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
  return table.concat(parts, ',')
end

local function noting(name)
  return function(self, ...)
    note(self:GetID() .. ' ' .. name .. '(' .. args(...) .. ')')
    return ANSWERS[name]
  end
end

for _, name in ipairs({'OnClick', 'ClickSomewhere', 'MousePress', 'MouseUp', 'MouseDblClick',
                       'MouseDblClickSomewhere', 'MouseEnter', 'MouseLeave', 'MouseMove', 'MouseLongTouch',
                       'TouchPress', 'TouchUp', 'TouchDblTap', 'TouchMove', 'GestureTap', 'GestureTapAndHold',
                       'GesturePan', 'GesturePinch', 'GestureSwipe', 'OnAcquire', 'OnAcquireRefused',
                       'BeforeRelease', 'OnReleased'}) do
  OLK.Sprite[name] = noting(name)
  OLK.Layer[name] = noting(name)
end

local noteDrag = noting('OnDrag')
local function onDrag(self, pointer, x, y)
  noteDrag(self, pointer, x, y)
  if START_DRAG then self:StartDrag(x, y, pointer) end
  return true
end
OLK.Sprite.OnDrag = onDrag
OLK.Layer.OnDrag = onDrag
