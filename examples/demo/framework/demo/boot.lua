-- A framework module: packed into res/framework_precompiled.zip as "demo.boot" and preloaded at start-up.
local boot = {}

function boot.describe()
    return "framework module demo.boot preloaded"
end

return boot
