-- Every bound member and constructor of the application classes of the table view (Renderer,
-- MapRendererScene, Shortcut, Input, Package), the scene map's index and assignment, called
-- with receivers and arguments drawn from a fixed pool, up to one argument past the longest
-- signature. After each call the view must still be sane: the renderer's size within what Qt
-- allows a widget, and the top scene's transform finite. Answers the texts of the errors that
-- are none of the kit's (kit_errors.lua), the broken invariants, and the number of calls made.
-- makers: script name -> function making an instance; package: a native package or nil.
local strip, known = KitErrors.strip, KitErrors.known
local kMaxWidgetSize = 16777215

local function finite(x) return x == x and x ~= 1 / 0 and x ~= -1 / 0 end

function classesFuzz(makers, package, seed, rounds)
    math.randomseed(seed)
    local pool = {
        true, false, 0, -0.0, 1, -1, 16, 17, 65535, 65536, -32769, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32, -2 ^ 31,
        2 ^ 53 + 1, 1e300, 2.9, -2.9, 400, 300, "", "3", "Ctrl+S", "Ctrl+", "nonsense", "\255\254", "a\0b", {},
        function() end, coroutine.create(function() end), OLK.Color(1, 2, 3, 4), OLK.Renderer, package,
    }
    local nilSlot = #pool + 1
    local unexpected, calls = {}, 0
    local probe = OLK.Renderer()
    local function check(what)
        local w, h = probe:GetWidth(), probe:GetHeight()
        if w < 0 or h < 0 or w > kMaxWidgetSize or h > kMaxWidgetSize then
            unexpected[#unexpected + 1] = what .. " size " .. w .. " " .. h
        end
        local scene = probe:GetScene()[16]
        if scene then
            local p = scene:ScreenToScene(400, 300)
            if not (finite(p:GetX()) and finite(p:GetY())) then unexpected[#unexpected + 1] = what .. " transform" end
        end
    end
    local function draw(instances)
        local i = math.random(1, nilSlot + #instances)
        if i < nilSlot then return pool[i] end
        if i == nilSlot then return nil end
        return instances[i - nilSlot]
    end
    local names = {}
    for name in pairs(makers) do names[#names + 1] = name end
    table.sort(names)
    for round = 1, rounds do
        local instances = {}
        for _, name in ipairs(names) do instances[#instances + 1] = makers[name]() end
        for c, name in ipairs(names) do
            local own = instances[c]
            local members = {}
            for member in tostring(OLK[name]):gmatch("\n\tfunction %(([^)]*)%)") do members[#members + 1] = member end
            for _, member in ipairs(members) do
                local receiver = math.random(1, 4) == 1 and draw(instances) or own
                local args = {}
                local count = math.random(0, 8)
                for i = 1, count do args[i] = draw(instances) end
                local ok, err = pcall(OLK[name][member], receiver, table.unpack(args, 1, count))
                calls = calls + 1
                if not ok and not known(err) then unexpected[#unexpected + 1] = name .. ":" .. member .. " " .. strip(err) end
                check(name .. ":" .. member)
            end
            -- The constructor with drawn arguments.
            local cargs, ccount = {}, math.random(0, 2)
            for i = 1, ccount do cargs[i] = draw(instances) end
            local ok, err = pcall(OLK[name], table.unpack(cargs, 1, ccount))
            calls = calls + 1
            if not ok and not known(err, {"^ClassInfo '%a+' is abstract %( or doesn't have a constructor %) $"}) then
                unexpected[#unexpected + 1] = name .. "() " .. strip(err)
            end
            local key, value = draw(instances), draw(instances)
            if key ~= nil and key == key then
                ok, err = pcall(function() return own[key] end)
                if not ok and not known(err, {"^Invalid instance at #1$"}) then unexpected[#unexpected + 1] = name .. "[k] " .. strip(err) end
                ok, err = pcall(function() own[key] = value end)
                if not ok and not known(err, {"^Invalid instance at #1$"}) then unexpected[#unexpected + 1] = name .. "[k]= " .. strip(err) end
                calls = calls + 2
                check(name .. "[k]")
            end
        end
        if round % 8 == 0 then collectgarbage() end
    end
    return table.concat(unexpected, "\n"), calls
end
