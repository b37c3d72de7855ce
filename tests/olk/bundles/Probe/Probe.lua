-- Probe package: a table package whose entry functions give their neutral answers. It carries
-- the demo workbook "Excel_Import.xlsx" that TOpenDemoFolder copies.

function TInitLocal(startText) return true end
function TInitGlobalRes(savedTable) return true end
function TInitGlobal(savedTable) return true end
function TStartSession(started) return true end
function TExport() return true end
function TTryToQuit(reason) return true end
function TCancelQuit() return true end
function TShut() return true end
function TFrameUpdate() return true end
function TSessionError(code) end
function TPlateformCallBack(name, ...) return true end
