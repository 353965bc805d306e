-- The server link's exchange done the plain way, for comparison: LuaSocket in a Lua 5.1 script.
--   lua5.1 tcp_link.lua PORT ROUNDS
-- Prints "name value" lines: round trips in a 60 fps frame loop (non-blocking reads once per frame, the next
-- message sent as soon as the previous echo arrived), then blocking burst throughput for 32-byte and 1 KB
-- bodies.
local socket = require("socket")
local port = assert(tonumber(arg[1]), "port")
local rounds = tonumber(arg[2] or "200")

local function le(v, n)
    local t = {}
    if v < 0 then v = v + 2 ^ (8 * n) end
    for i = 1, n do
        t[i] = string.char(v % 256)
        v = math.floor(v / 256)
    end
    return table.concat(t)
end

local function frame(typ, nid, pid, body)
    return le(12 + #body, 2) .. le(typ, 2) .. le(nid, 4) .. le(pid, 4) .. body
end

local c = assert(socket.connect("127.0.0.1", port))
c:setoption("tcp-nodelay", true)

local buf = ""
local function pump()
    c:settimeout(0)
    local data, _, partial = c:receive(65536)
    local got = data or partial
    if got and #got > 0 then buf = buf .. got end
    local n = 0
    while #buf >= 12 do
        local len = buf:byte(1) + buf:byte(2) * 256
        if #buf < len then break end
        buf = buf:sub(len + 1)
        n = n + 1
    end
    return n
end

local function percentile(sorted, p)
    local i = math.max(1, math.min(#sorted, math.ceil(p * #sorted)))
    return sorted[i]
end

for _, size in ipairs({32, 1024}) do
    local msg = frame(1, 2, 3, string.rep("x", size))
    local FRAME = 1 / 60
    local samples = {}
    local nextFrame = socket.gettime()
    local sentAt = nil
    while #samples < rounds do
        nextFrame = nextFrame + FRAME
        local wait = nextFrame - socket.gettime()
        if wait > 0 then socket.sleep(wait) end
        if sentAt and pump() > 0 then
            samples[#samples + 1] = (socket.gettime() - sentAt) * 1000
            sentAt = nil
        end
        if not sentAt then
            sentAt = socket.gettime()
            assert(c:send(msg))
        end
    end
    table.sort(samples)
    print(string.format("rtt%d_median_ms %.3f", size, percentile(samples, 0.5)))
    print(string.format("rtt%d_p99_ms %.3f", size, percentile(samples, 0.99)))

    local count = size == 32 and 20000 or 2000
    local burst = string.rep(msg, count)
    c:settimeout(10)
    local t0 = socket.gettime()
    local sent = 1
    while sent <= #burst do
        local last, err, partialLast = c:send(burst, sent, math.min(#burst, sent + 65535))
        if not last then
            assert(err == "timeout", err)
            last = partialLast
        end
        sent = last + 1
    end
    assert(c:receive(#burst))
    local dt = socket.gettime() - t0
    print(string.format("burst%d_frames_per_s %.1f", size, count / dt))
    print(string.format("burst%d_bytes_per_s %.1f", size, count * #msg / dt))
end
c:close()
