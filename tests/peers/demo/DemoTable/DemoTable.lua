-- The demo world's table package. It draws nothing of its own: the table's items come from
-- the room server. Each entry function gives the answer that lets the program go on: true
-- where the program reads a truth, 0 where it reads a document number.

function TInitLocal(startText)
  return true
end

function TInitGlobalRes(savedTable)
  return true
end

function TInitGlobal(savedTable)
  return true
end

function TStartSession(started)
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

-- The demo table takes no spreadsheet.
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
