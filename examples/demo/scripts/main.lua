-- The demo's start-up script: shows that the boot worked, runs a few frames and exits.
print("demo: start-up file " .. tostring(__LUA_STARTUP_FILE__))
print("demo: " .. require("demo.boot").describe())
print("demo: search path found " .. require("helper").name)

local scheduler = CCDirector:sharedDirector():getScheduler()
local frames = 0
local entry
entry = scheduler:scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 3 then
        scheduler:unscheduleScriptEntry(entry)
        print("demo: " .. frames .. " frames ran, done")
        os.exit(0)
    end
end, 0, false)
