-- The subclass Rec of each shape class and of SynchObject: every event method notes its name,
-- the class the object arrives as and its arguments (note(...) of the test world), and
-- answers ANSWERS[name] (nil: false).
ANSWERS = ANSWERS or {}

local function Noting(name)
  return function(self, ...)
    note(name, OLK.type(self), ...)
    return ANSWERS[name]
  end
end

for _, class in ipairs({'SynchObject', 'Layer', 'Sprite', 'SpriteStream', 'Text', 'Spline', 'Linkline', 'Stabiline'}) do
  local rec = OLK[class].Rec
  for _, name in ipairs({'OnCreate', 'OnDelete', 'OnAcquire', 'OnLock', 'OnClick', 'GesturePan', 'OnUpdate',
                         'OnMigrate'}) do
    rec[name] = Noting(name)
  end
end
