-- The texts the binding kit raises for a call it refuses (wrong count, receiver, class, value
-- or key); the fuzz scripts count every other error as a fault. Run before them.
KitErrors = {}

local allowed = {
    "^Error number of arguments %(given %d+ %-> expected %d+%)$",
    "^Invalid object for this method$",
    "^Can not get a reference of class OLK::TypeID<.*>::Name$",
    "^Unknown class OLK::TypeID<.*>::Name$",
    "^Expected object of type .* at #%d+$",
    "^%(0x%x+%)__newindex metamethod not implemented$",
}

-- The message without Lua's "chunk:line: " prefix.
function KitErrors.strip(err)
    return (tostring(err):gsub("^[^\r\n:]*:%d+: ", "", 1))
end

-- One of the kit's texts, or of the caller's own list of patterns.
function KitErrors.known(err, extra)
    local text = KitErrors.strip(err)
    for _, list in ipairs({allowed, extra or {}}) do
        for _, pattern in ipairs(list) do
            if text:match(pattern) then return true end
        end
    end
    return false
end
