-- Receivers for the event receiver's tests: every call a receiver's method gets is noted as
-- "Name(arg,...)" (OLK.Test.Note), with the receiver's own label in front when it has one.
function TInitLocal() end

-- tostring of every argument after self, nils included.
function Args(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
  return table.concat(parts, ',')
end

-- A receiver class whose listed methods note their calls and answer `answer`.
function NotingClass(className, names, answer)
  local R = OLK.EventReceiver[className]
  for _, name in ipairs(names) do
    R[name] = function(self, ...)
      local label = rawget(labels, OLK.rawptr(self)) or ''
      OLK.Test.Note(label .. name .. '(' .. Args(...) .. ')')
      return answer
    end
  end
  return R
end

-- Labels by receiver address, so that the notes say which receiver was called.
labels = {}
function Labelled(class, label)
  local r = class()
  labels[OLK.rawptr(r)] = label
  return r
end
