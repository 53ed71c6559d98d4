-- The console: the latest lines at the upper left, oldest on top. A line
-- stays ConsoleLifetime seconds and then scrolls away. Scripts have no
-- clock, so time is counted in frames through the frame rate.
--
-- Every console line, and in zabu every log line, arrives through AddLine.
-- The chatter of the log and the network (routes, strikes, file loading,
-- the interface listing, datagrams sent) is left to the log file; errors
-- and everything else are shown.

ConsoleRows = 12
ConsoleLifetime = 30   -- seconds: time to read the welcome help
ConsoleWidth = 105     -- characters shown of one line

ConsoleLines = {}      -- oldest first: { text = ..., age = seconds }
ConsoleCount = 0

-- Lines from the log that only the log file wants.
ConsoleNoise = { "^path : ", "^end path$", "^inflige ", "^dist: ", "^Loading ",
                 "^%-", "^Unit %d+ Created at position : ", "^Interface Loaded$",
                 "^%d+ bytes sent to ", "^Frame rate: %d+ FPS$" }

-- For the tests: when Logs/AddLine.txt exists at load, every line AddLine
-- receives is appended to it.
do
  local probe = io.open("Logs/AddLine.txt", "r")
  if probe then
    probe:close()
    ConsoleRecord = io.open("Logs/AddLine.txt", "a")
  end
end

function Console_IsNoise(text)
  for _, pattern in ipairs(ConsoleNoise) do
    if string.find(text, pattern) then return true end
  end
  return false
end

-- Set by the console frame's OnLoad: until its font strings exist (lines
-- logged while the interface reloads) lines are only kept.
ConsoleReady = false

function Console_Show()
  if not ConsoleReady then return end
  for row = 1, ConsoleRows do
    local line = ConsoleLines[row]
    SetText("ConsoleLine" .. row, line and line.text or "")
  end
  if ConsoleCount > 0 then
    SetPath("ConsoleShade", "Textures/Interface/Shade.tga")
  else
    SetPath("ConsoleShade", "")
  end
end

-- Lines AddLine received while the interface loads (see Console_ReportLoadErrors).
ConsoleLoading = true
ConsoleSeen = {}

function AddLine(text)
  if type(text) ~= "string" then return end
  if ConsoleLoading then ConsoleSeen[text] = true end
  if ConsoleRecord then
    ConsoleRecord:write(text, "\n")
    ConsoleRecord:flush()
  end
  if Console_IsNoise(text) then return end
  if string.len(text) > ConsoleWidth then
    text = string.sub(text, 1, ConsoleWidth - 3) .. "..."
  end
  ConsoleCount = ConsoleCount + 1
  ConsoleLines[ConsoleCount] = { text = text, age = 0 }
  if ConsoleCount > ConsoleRows then
    table.remove(ConsoleLines, 1)
    ConsoleCount = ConsoleCount - 1
  end
  Console_Show()
end

-- Seconds one frame takes, from the frame rate of the last full second (0
-- until the first second has passed).
function FrameSeconds()
  local fps = GetFPS()
  if fps < 1 then fps = 30 end
  return 1 / fps
end

function Console_OnUpdate()
  if ConsoleCount == 0 then return end
  local dt = FrameSeconds()
  for i = 1, ConsoleCount do
    ConsoleLines[i].age = ConsoleLines[i].age + dt
  end
  local gone = 0
  while ConsoleCount > 0 and ConsoleLines[1].age > ConsoleLifetime do
    table.remove(ConsoleLines, 1)
    ConsoleCount = ConsoleCount - 1
    gone = gone + 1
  end
  if gone > 0 then Console_Show() end
end

-- Runs at the end of the load (the last frame of Interface.xml). The first
-- load's log lines reach AddLine only once it has ended, so its errors (a
-- missing file, a script that fails) are read back from the log: the lines
-- since the last "Loading Interface/Interface.xml" that report an error and
-- did not arrive here already (a reload forwards them as they come).
function Console_ReportLoadErrors()
  local log = io.open("Logs/log.txt", "rb")
  if not log then
    ConsoleLoading = false
    return
  end
  -- The load is near the end: read the last 64 KB at most.
  if not log:seek("end", -65536) then log:seek("set", 0) end
  local text = log:read("*a") or ""
  log:close()
  local lines = {}
  local each = string.gmatch or string.gfind
  for line in each(text, "[^\r\n]+") do
    local _, _, message = string.find(line, "^%d+:%d+:%d+:%d+ %a+: (.*)$")
    if message == "Loading Interface/Interface.xml" then
      lines = {}
    elseif message then
      table.insert(lines, message)
    end
  end
  for _, message in ipairs(lines) do
    local isError = string.find(message, "^Error") or string.find(message, "^%[string \"line\"%]")
    if isError and not ConsoleSeen[message] then AddLine(message) end
  end
  ConsoleLoading = false
  ConsoleSeen = {}
  -- A file that did not parse is reported on the console only, before the
  -- console can show it: say which part is missing.
  for _, part in ipairs({ { "ChatKeys", "chat box" }, { "HudTop", "HUD" } }) do
    if not IsVisible(part[1]) then
      AddLine("Error: the " .. part[2] .. " did not load (Logs/log.txt has the details)")
    end
  end
end
