-- Paths are UTF-8 here already.
function convertFromUtf8(path)
  return path
end
seenByUtf8 = { TLog = type(TLog), OLK = type(OLK), FLAG_FOCUS = type(FLAG_FOCUS) }
