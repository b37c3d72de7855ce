-- The subclass of the script-object tests: every hook and event method notes its name, the
-- item's id and its arguments (note(...) of the test world), and answers ANSWERS[name].
ANSWERS = {}
Counter = OLK.SynchObject.Counter

local function Noting(name)
  return function(self, ...)
    note(name, self:GetID(), ...)
    return ANSWERS[name]
  end
end

for _, name in ipairs({'OnCreate', 'OnDelete', 'OnAcquire', 'OnAcquireRefused', 'BeforeRelease', 'OnReleased',
                       'OnUpdate', 'OnLock', 'OnUnlock', 'OnClick', 'ClickSomewhere', 'OnFileDrop', 'GesturePan',
                       'MouseMove', 'OnMigrate'}) do
  Counter[name] = Noting(name)
end
