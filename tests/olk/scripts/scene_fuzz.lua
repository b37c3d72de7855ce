-- Every bound member of "Camera" and "Scene", and their index and assignment syntax, called
-- with receivers and arguments drawn from a fixed pool that holds the awkward numbers. After
-- each call the check (a native) must hold: cameras finite, transforms invertible. Answers
-- the texts of the errors that are none of the kit's, the calls whose check failed, and the
-- number of calls made. Besides the kit's refusals (kit_errors.lua), a scene object found
-- has no script class of its own.
local strip = KitErrors.strip
local sceneObjectHasNoClass = {"^Unknown class OLK::TypeID<class C_TSceneObject>::Name$"}
local function known(err)
    return KitErrors.known(err, sceneObjectHasNoClass)
end

-- classes: names; instances: name -> list of values of that class; check: () -> bool
function fuzz(classes, instances, check, seed, rounds)
    math.randomseed(seed)
    local pool = {
        true, false, 0, -0.0, 1, -1, 0 / 0, 1 / 0, -1 / 0, 2 ^ 53 + 1, 2 ^ 63, -2 ^ 63, 1e300, -1e300, 1e-300,
        2.9, -2.9, 0.5, 400, 65000, 2147483647, -2147483648, "", "abc", "12", "nan", {}, function() end,
        OLK.Rect(), OLK.PointF(),
    }
    for _, name in ipairs(classes) do
        for _, value in ipairs(instances[name]) do pool[#pool + 1] = value end
    end
    local nilSlot = #pool + 1
    local unexpected, broken, calls = {}, {}, 0
    local function draw()
        local i = math.random(1, nilSlot)
        if i < nilSlot then return pool[i] end
        return nil
    end
    for round = 1, rounds do
        for _, name in ipairs(classes) do
            local own = instances[name][math.random(1, #instances[name])]
            for member in tostring(OLK[name]):gmatch("\n\tfunction %(([^)]*)%)") do
                local receiver = math.random(1, 4) == 1 and draw() or own
                local count = math.random(0, 6)
                local args = {}
                for i = 1, count do args[i] = draw() end
                local ok, err = pcall(OLK[name][member], receiver, table.unpack(args, 1, count))
                calls = calls + 1
                if not ok and not known(err) then unexpected[#unexpected + 1] = name .. ":" .. member .. " " .. strip(err) end
                if not check() then broken[#broken + 1] = name .. ":" .. member end
            end
            local key, value = draw(), draw()
            if key ~= nil and key == key then
                local ok, err = pcall(function() return own[key] end)
                if not ok and not known(err) then unexpected[#unexpected + 1] = name .. "[k] " .. strip(err) end
                ok, err = pcall(function() own[key] = value end)
                if not ok and not known(err) then unexpected[#unexpected + 1] = name .. "[k]= " .. strip(err) end
                if not check() then broken[#broken + 1] = name .. "[k]=" end
                calls = calls + 2
            end
        end
    end
    return table.concat(unexpected, "\n"), table.concat(broken, "\n"), calls
end
