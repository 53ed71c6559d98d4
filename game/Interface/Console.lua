-- The console: the latest lines at the upper left, oldest on top. A line
-- stays ConsoleLifetime seconds and then scrolls away; Page Up and Page Down
-- bring back what scrolled away (the last ConsoleKeep rows), and a line too
-- long for one row goes on in the next. Scripts have no clock, so time is
-- counted in frames through the frame rate.
--
-- Every console line, and in zabu every log line, arrives through AddLine
-- with its level (Common.lua). The chatter of the log and the network
-- (routes, strikes, file loading, the interface listing, datagrams sent) is
-- left to the log file; errors and everything else are shown.

ConsoleRows = 12
ConsoleLifetime = 30     -- seconds: time to read the welcome help
ConsoleTextWidth = 895   -- interface units of text in one row (the shade is 920 wide, rows start 10 in)
ConsoleIndent = "      " -- in front of the further rows of a long line
ConsoleKeep = 600        -- rows kept for scrolling back
ConsolePage = ConsoleRows - 1  -- rows one Page Up moves: the top row stays in sight

ConsoleHistory = {}    -- every row kept, oldest first: { text = ..., age = seconds }
ConsoleCount = 0
ConsoleBack = nil      -- nil: the live view; else rows scrolled back from the newest

-- For the tests: when Logs/AddLine.txt exists at load, every line AddLine
-- receives is appended to it; when Logs/ConsoleRows.txt exists, it is
-- rewritten with the rows on screen (then the scroll mark) every time they change.
do
  local probe = io.open("Logs/AddLine.txt", "r")
  if probe then
    probe:close()
    ConsoleRecord = io.open("Logs/AddLine.txt", "a")
  end
  probe = io.open("Logs/ConsoleRows.txt", "r")
  if probe then
    probe:close()
    ConsoleRowsRecord = "Logs/ConsoleRows.txt"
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

function Console_Fits(text)
  return GetTextWidth(text) <= ConsoleTextWidth
end

-- The rows a line takes: as many characters as fit, broken after the last
-- blank that fits unless that leaves the row less than half full; the
-- further rows are indented.
function Console_Wrap(text)
  local rows = {}
  local rest = text
  local prefix = ""
  while true do
    if Console_Fits(prefix .. rest) then
      table.insert(rows, prefix .. rest)
      return rows
    end
    -- The longest head that fits (at least one character, so it ends).
    local low, high = 1, string.len(rest)
    while low < high do
      local middle = math.floor((low + high + 1) / 2)
      if Console_Fits(prefix .. string.sub(rest, 1, middle)) then low = middle else high = middle - 1 end
    end
    local cut = low
    local _, _, blank = string.find(string.sub(rest, 1, cut), ".*() ")
    if blank and blank > cut / 2 then cut = blank end
    local head = string.gsub(string.sub(rest, 1, cut), " +$", "")
    table.insert(rows, prefix .. head)
    rest = string.gsub(string.sub(rest, cut + 1), "^ +", "")
    if rest == "" then return rows end
    prefix = ConsoleIndent
  end
end

-- The first and last row on screen, and whether rows before them exist.
function Console_Window()
  if ConsoleBack then
    local last = ConsoleCount - ConsoleBack
    local first = last - ConsoleRows + 1
    if first < 1 then first = 1 end
    return first, last
  end
  local first = ConsoleCount - ConsoleRows + 1
  if first < 1 then first = 1 end
  -- Rows are added in time order: the ones still young are the newest.
  while first <= ConsoleCount and ConsoleHistory[first].age > ConsoleLifetime do
    first = first + 1
  end
  return first, ConsoleCount
end

function Console_Show()
  if not ConsoleReady then return end
  local first, last = Console_Window()
  local shown = {}
  for row = 1, ConsoleRows do
    local i = first + row - 1
    local text = ""
    if i <= last then text = ConsoleHistory[i].text end
    shown[row] = text
    SetText("ConsoleLine" .. row, text)
  end
  if last >= first then
    SetPath("ConsoleShade", "Textures/Interface/Shade.tga")
  else
    SetPath("ConsoleShade", "")
  end
  local mark = ""
  if ConsoleBack then
    mark = "Scrolled back " .. ConsoleBack .. " rows: Page Down for newer lines"
  elseif last >= first and first > 1 then
    mark = "Page Up: earlier lines   /help: all the keys"
  end
  SetText("ConsoleScrollMark", mark)
  if ConsoleRowsRecord then
    local out = io.open(ConsoleRowsRecord, "w")
    if out then
      for row = 1, ConsoleRows do out:write(shown[row], "\n") end
      out:write(mark, "\n")
      out:close()
    end
  end
end

-- Adds a line's rows as the newest. A view scrolled back stays on its rows.
function Console_Add(text)
  local rows = Console_Wrap(text)
  for _, row in ipairs(rows) do
    ConsoleCount = ConsoleCount + 1
    ConsoleHistory[ConsoleCount] = { text = row, age = 0 }
  end
  if ConsoleBack then ConsoleBack = ConsoleBack + table.getn(rows) end
  while ConsoleCount > ConsoleKeep do
    table.remove(ConsoleHistory, 1)
    ConsoleCount = ConsoleCount - 1
  end
  Console_ClampBack()
  Console_Show()
end

function Console_ClampBack()
  if not ConsoleBack then return end
  local most = ConsoleCount - ConsoleRows
  if most < 0 then most = 0 end
  if ConsoleBack > most then ConsoleBack = most end
end

-- steps > 0: back to older rows, a page each; < 0: forward. Forward past
-- the newest row is the live view again.
function Console_Scroll(steps)
  if ConsoleCount == 0 then return end
  local back = ConsoleBack
  if not back then
    if steps < 0 then return end
    back = 0
    steps = steps - 1
    -- The first page back shows the rows the live view let go, then pages.
    if ConsoleCount > ConsoleRows then back = ConsolePage end
  end
  back = back + steps * ConsolePage
  if back < 0 then
    ConsoleBack = nil
  else
    ConsoleBack = back
    Console_ClampBack()
  end
  Console_Show()
end

function AddLine(text, level)
  if type(text) ~= "string" then return end
  if ConsoleRecord then
    ConsoleRecord:write(text, "\n")
    ConsoleRecord:flush()
  end
  if Console_IsChatter(level) then return end
  Console_Add(text)
end

function Console_OnUpdate()
  local steps = TakeScrollSteps()
  if steps ~= 0 then Console_Scroll(steps) end
  if ConsoleCount == 0 then return end
  local dt = FrameSeconds()
  local first = ConsoleCount - ConsoleRows + 1
  if first < 1 then first = 1 end
  local expired = false
  for i = first, ConsoleCount do
    local row = ConsoleHistory[i]
    local before = row.age
    row.age = row.age + dt
    if before <= ConsoleLifetime and row.age > ConsoleLifetime then expired = true end
  end
  if expired and not ConsoleBack then Console_Show() end
end

-- Runs at the end of the load (the last frame of Interface.xml). Lines reach
-- AddLine only once the interface has loaded. The engine keeps the latest
-- console lines: they come back first (after F1 the console is not empty).
-- Then what the engine held for us that is not among them: the first load's
-- errors (a missing file, a script that fails).
function Console_ShowHeldLines()
  local during = ConsoleHistory  -- the rows this load's own lines made
  ConsoleHistory = {}
  ConsoleCount = 0
  for _, line in ipairs(GetConsoleLines()) do
    if not Console_IsChatter(line.level) then
      for _, row in ipairs(Console_Wrap(line.text)) do
        ConsoleCount = ConsoleCount + 1
        ConsoleHistory[ConsoleCount] = { text = row, age = 0 }
      end
    end
  end
  for _, row in ipairs(during) do
    ConsoleCount = ConsoleCount + 1
    ConsoleHistory[ConsoleCount] = row
  end
  Console_Show()
  for _, line in ipairs(TakeHeldLines()) do
    if line.level ~= LineConsole and line.level ~= LineTraffic then AddLine(line.text, line.level) end
  end
  -- A file that did not parse is reported on the console only, before the
  -- console can show it: say which part is missing.
  for _, part in ipairs({ { "ChatKeys", "chat box" }, { "HudTop", "HUD" } }) do
    if not IsVisible(part[1]) then
      AddLine("Error: the " .. part[2] .. " did not load (Logs/log.txt has the details)")
    end
  end
end

-- The help of the start (as the engine writes it) and the keys it leaves
-- out; the chat command "/help" shows it, on this console only.
ConsoleHelp = {
  "Welcome to Project Tavrin - Zabu",
  "Here are some controls to start with:",
  "Misc:",
  "  - Escape to quit",
  "  - F2 to create a zerg under the cursor",
  "Selection:",
  "  - Left Click to select a unit",
  "  - Ctrl Left Click to select all nearby units of the same type",
  "  - Shift Left Click to add/remove unit from selection",
  "  - Left Drag to select multiple units",
  "  - 0..9 to select a unit group",
  "  - Ctrl + 0..9 to set a unit group",
  "  - Shift + 0..9 to add selected units to the group",
  "Control:",
  "  - Right click on the map to move selected units",
  "  - Shift Right click on the map to make a movement path",
  "  - Right click to follow a friendly unit",
  "  - Right click to attack an hostile unit",
  "  - Zerg: 'A' to use Speed ability on a friendly unit",
  "  - Zerg: 'S' to build an Altar",
  "Chat:",
  "  - Enter to display the chatbox and send a message",
  "  - /connect <ip_server> <ip_self> to connect to a server",
  "Enjoy !",
  "More keys:",
  "  - Zerg: F4 to cast its own spell on itself",
  "  - F5 to damage the one selected unit by 500",
  "  - Delete to kill the first selected unit",
  "  - F1 to read the interface files again, F6 to show your client number (zabu)",
  "  - Arrow keys, screen edges or a middle-button drag to scroll the view",
  "  - Page Up / Page Down to scroll the console back and forth",
  "  - In the chat box: Escape cancels the message, Ctrl+V pastes, Ctrl+Backspace deletes a word",
  "  - /help to show this again",
}

function Console_Help()
  for _, line in ipairs(ConsoleHelp) do AddLine(line) end
end
