-- The demo's start-up script: shows that the boot worked, exchanges a few messages with the demo game server
-- when one is given (QZ_DEMO_SERVER=host:port), and exits. With the demo platform server (QZ_PLATFORM_SERVER)
-- it also initialises the channel, passes the player's identity and opens the recharge once the game server
-- has answered; the run then ends when the UI driver script has paid (or at --seconds).
print("demo: start-up file " .. tostring(__LUA_STARTUP_FILE__))
print("demo: " .. require("demo.boot").describe())
print("demo: search path found " .. require("helper").name)
io.stdout:flush()

local channel = nil
if os.getenv("QZ_PLATFORM_SERVER") then
    channel = UnionInterfaceMgr:getInstance()
    channel:initSDK(function(answer)
        local keys = {}
        for key, value in pairs(answer) do keys[#keys + 1] = key .. "=" .. tostring(value) end
        table.sort(keys)
        print("demo: channel answers " .. table.concat(keys, " "))
    end)
    channel:openLogin(function() end)
    print("")
    channel:receiveMsg('{"_functionId":2,"_data":{"playid":1001,"lv":5,"nn":"demo"}}')
    channel:receiveMsg('{"_functionId":3,"_data":{"serverId":7,"serverName":"S7"}}')
    io.stdout:flush()
end

local function finish(code)
    if channel and code == 0 then
        print("demo: opening the recharge")
        io.stdout:flush()
        channel:openRecharge("")
        return
    end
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
