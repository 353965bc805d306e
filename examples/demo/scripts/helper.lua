-- Found through the start-up script's folder, which the boot adds to the script search path.
return { name = "scripts/helper.lua" }
