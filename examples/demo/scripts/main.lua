-- The demo's start-up script: shows that the boot worked, exchanges a few messages with the demo game server
-- when one is given (QZ_DEMO_SERVER=host:port), and exits.
print("demo: start-up file " .. tostring(__LUA_STARTUP_FILE__))
print("demo: " .. require("demo.boot").describe())
print("demo: search path found " .. require("helper").name)
io.stdout:flush()

local function finish(code)
    print("demo: done")
    os.exit(code)
end

local server = os.getenv("QZ_DEMO_SERVER")
if not server then
    local scheduler = CCDirector:sharedDirector():getScheduler()
    local frames, entry = 0, nil
    entry = scheduler:scheduleScriptFunc(function()
        frames = frames + 1
        if frames == 3 then
            scheduler:unscheduleScriptEntry(entry)
            print("demo: " .. frames .. " frames ran (no server given)")
            finish(0)
        end
    end, 0, false)
    return
end

local host, port = server:match("^(.+):(%d+)$")
local tcp = TcpHelper:newTcp()
local messages = { "hello", "from the", "demo" }
local echoed = 0
tcp:connectServer(function(event)
    if event.name == "fail" then
        print("demo: link status " .. event.code)
        if event.code == 0 then
            for i, text in ipairs(messages) do tcp:sentMsg(100 + i, 7, i, text) end
        elseif event.code == 3 and echoed < #messages then
            finish(1)
        end
    elseif event.name == "success" then
        echoed = echoed + 1
        print(string.format("demo: echo type=%d nid=%d pid=%d data=%s", event.type, event.nid, event.pid, event.data))
        if echoed == #messages then
            tcp:disconnect()
            finish(0)
        end
    end
    io.stdout:flush()
end, host, tonumber(port))
