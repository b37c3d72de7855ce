-- File names reach the scripts in UTF-8 already: nothing to convert.
function convertFromUtf8(text)
  return text
end
