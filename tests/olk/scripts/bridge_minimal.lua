-- Defines only TInitLocal: every other entry function is missing.
function TInitLocal(...)
  initLocalArgs = { n = select('#', ...), kind = type((...)), text = (...) }
end
