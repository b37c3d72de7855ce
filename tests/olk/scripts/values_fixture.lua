-- Helpers of the value-class tests.

-- The error text of f(...) after its "chunk:line: " prefix; nil when f succeeded.
function caught(f, ...)
    local ok, err = pcall(f, ...)
    if ok then return nil end
    return (tostring(err):gsub("^[^\r\n:]*:%d+: ", "", 1))
end

-- The elements of a list read with "at", joined with ",".
function joined(list)
    local parts = {}
    for i = 0, list:size() - 1 do parts[#parts + 1] = tostring(list:at(i)) end
    return table.concat(parts, ",")
end

-- A list of the class named, filled through "append".
function make(className, ...)
    local list = OLK[className]()
    for _, value in ipairs({...}) do list:append(value) end
    return list
end

-- The member names of a class, from its dump, in the dump's order.
function members(classTable)
    local names = {}
    for name in tostring(classTable):gmatch("\n\tfunction %(([^)]*)%)") do names[#names + 1] = name end
    return table.concat(names, ",")
end
