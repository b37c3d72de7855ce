-- Test libraries: file names are UTF-8 already.
function convertFromUtf8(text)
  return text
end
