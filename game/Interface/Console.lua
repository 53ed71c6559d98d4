-- The console: the latest lines at the upper left, oldest on top. A line
-- stays ConsoleLifetime seconds and then scrolls away. Scripts have no
-- clock, so time is counted in frames through the frame rate.
--
-- Every console line, and in zabu every log line, arrives through AddLine
-- with its level (Common.lua). The chatter of the log and the network
-- (routes, strikes, file loading, the interface listing, datagrams sent) is
-- left to the log file; errors and everything else are shown.

ConsoleRows = 12
ConsoleLifetime = 30   -- seconds: time to read the welcome help
ConsoleWidth = 105     -- characters shown of one line

ConsoleLines = {}      -- oldest first: { text = ..., age = seconds }
ConsoleCount = 0

-- For the tests: when Logs/AddLine.txt exists at load, every line AddLine
-- receives is appended to it.
do
  local probe = io.open("Logs/AddLine.txt", "r")
  if probe then
    probe:close()
    ConsoleRecord = io.open("Logs/AddLine.txt", "a")
  end
end

-- Lines only the log file wants. A line without a level (one a script adds
-- itself) is shown.
function Console_IsChatter(level)
  return level == LineDebug or level == LineTraffic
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

function AddLine(text, level)
  if type(text) ~= "string" then return end
  if ConsoleRecord then
    ConsoleRecord:write(text, "\n")
    ConsoleRecord:flush()
  end
  if Console_IsChatter(level) then return end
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

-- Runs at the end of the load (the last frame of Interface.xml). Lines reach
-- AddLine only once the interface has loaded; what came before (the first
-- load's errors: a missing file, a script that fails) the engine holds for
-- us. A reload's lines came through AddLine as they happened.
function Console_ShowHeldLines()
  for _, line in ipairs(TakeHeldLines()) do
    AddLine(line.text, line.level)
  end
  -- A file that did not parse is reported on the console only, before the
  -- console can show it: say which part is missing.
  for _, part in ipairs({ { "ChatKeys", "chat box" }, { "HudTop", "HUD" } }) do
    if not IsVisible(part[1]) then
      AddLine("Error: the " .. part[2] .. " did not load (Logs/log.txt has the details)")
    end
  end
end
