-- Every bound member of the value classes, and their index and assignment syntax, called
-- with receivers and arguments drawn from a fixed pool. Answers the texts of the errors
-- that are none of the kit's (kit_errors.lua), and the number of calls made.
local strip, known = KitErrors.strip, KitErrors.known

function fuzz(classes, seed, rounds)
    math.randomseed(seed)
    local pool = {
        true, false, 0, -0.0, 1, -1, 0 / 0, 1 / 0, -1 / 0, 2 ^ 53 + 1, 2 ^ 63, 1e300, 2.9, -2.9,
        "", "abc", "12", "\255\254", "a\0b", {}, function() end, coroutine.create(function() end),
        OLK.Values.PackageA(), OLK.Values.SynchA(), OLK.Color, OLK.StringList, OLK.Rect,
    }
    local nilSlot = #pool + 1
    local unexpected, calls = {}, 0
    local function draw(instances)
        local i = math.random(1, nilSlot + #instances)
        if i < nilSlot then return pool[i] end
        if i == nilSlot then return nil end
        return instances[i - nilSlot]
    end
    for round = 1, rounds do
        local instances = {}
        for _, name in ipairs(classes) do
            instances[#instances + 1] = name == "Color" and OLK.Color(1, 2, 3, 4) or OLK[name]()
        end
        for c, name in ipairs(classes) do
            local own = instances[c]
            for member in tostring(OLK[name]):gmatch("\n\tfunction %(([^)]*)%)") do
                local receiver = math.random(1, 3) == 1 and draw(instances) or own
                local count = math.random(0, 3)
                local a, b, d = draw(instances), draw(instances), draw(instances)
                local ok, err
                if count == 0 then ok, err = pcall(OLK[name][member], receiver)
                elseif count == 1 then ok, err = pcall(OLK[name][member], receiver, a)
                elseif count == 2 then ok, err = pcall(OLK[name][member], receiver, a, b)
                else ok, err = pcall(OLK[name][member], receiver, a, b, d) end
                calls = calls + 1
                if not ok and not known(err) then unexpected[#unexpected + 1] = name .. ":" .. member .. " " .. strip(err) end
            end
            local key, value = draw(instances), draw(instances)
            if key ~= nil and key == key then
                local ok, err = pcall(function() return own[key] end)
                if not ok and not known(err) then unexpected[#unexpected + 1] = name .. "[k] " .. strip(err) end
                ok, err = pcall(function() own[key] = value end)
                if not ok and not known(err) then unexpected[#unexpected + 1] = name .. "[k]= " .. strip(err) end
                calls = calls + 2
            end
        end
    end
    return table.concat(unexpected, "\n"), calls
end
