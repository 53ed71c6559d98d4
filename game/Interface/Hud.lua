-- The HUD: the frame rate, this copy's client number once it has joined a
-- game, the latest warning for a few seconds, and the unit panel for the
-- first selected unit. The panel follows the selection event, and every
-- frame while the unit changes (hit points, orders, effects).

HudWarningTime = 3   -- seconds a warning stays

BarSegments = 20

HudShown = {}        -- text last set per font string, so unchanged texts are not set again
HudBars = {}         -- segments last lit per bar
HudWarning = ""
HudWarningLeft = 0
HudPlayer = GetPlayerID()
HudMinute = 0        -- seconds into the current minute, for the frame-rate log line

function Hud_SetText(name, text)
  if HudShown[name] ~= text then
    HudShown[name] = text
    SetText(name, text)
  end
end

-- Lights value / maximum of a bar's segments (rounded up, so a wounded unit
-- never shows an empty bar).
function Hud_SetBar(bar, value, maximum, fullPath)
  local lit = 0
  if maximum > 0 and value > 0 then
    lit = math.ceil(BarSegments * value / maximum)
    if lit > BarSegments then lit = BarSegments end
  end
  if HudBars[bar] == lit then return end
  HudBars[bar] = lit
  for i = 1, BarSegments do
    if i <= lit then
      SetPath(bar .. "Seg" .. i, fullPath)
    else
      SetPath(bar .. "Seg" .. i, "Textures/Interface/BarEmpty.tga")
    end
  end
end

function Hud_Effects(id)
  local count = GetUnitEffectsCountbyID(id)
  if count <= 0 then return "Effects: none" end
  local names = ""
  for i = 0, count - 1 do
    local ability = GetUnitEffectID(id, i)
    local name = GetAbilityName(ability)
    if name == "" then name = "ability " .. ability end
    if names ~= "" then names = names .. ", " end
    names = names .. name
  end
  return "Effects: " .. names
end

function Hud_UnitPanel()
  local count = GetNbUnitSelect()
  local id = GetUnitSelectedID(0)
  if count == 0 or id < 0 then
    if IsVisible("UnitPanel") then SetVisible("UnitPanel", false) end
    return
  end
  if not IsVisible("UnitPanel") then SetVisible("UnitPanel", true) end
  local hp, maxHp = GetHP(id), GetMaxHP(id)
  local mp, maxMp = GetMP(id), GetMaxMP(id)
  Hud_SetText("UnitName", GetUnitNamebyID(id))
  Hud_SetText("UnitHPText", "HP " .. hp .. " / " .. maxHp)
  Hud_SetBar("UnitHP", hp, maxHp, "Textures/Interface/BarHP.tga")
  if maxMp > 0 then
    Hud_SetText("UnitMPText", "MP " .. mp .. " / " .. maxMp)
  else
    Hud_SetText("UnitMPText", "MP -")
  end
  Hud_SetBar("UnitMP", mp, maxMp, "Textures/Interface/BarMP.tga")
  Hud_SetText("UnitStats", "Damage " .. GetUnitDamagebyID(id) .. "    Defence " .. GetUnitDefensebyID(id))
  local order = GetOrderName(GetUnitOrderbyID(id))
  if order == "" then order = "unknown" end
  Hud_SetText("UnitOrder", "Order: " .. order)
  Hud_SetText("UnitEffects", Hud_Effects(id))
  if count > 1 then
    Hud_SetText("UnitCount", count .. " units selected")
  else
    Hud_SetText("UnitCount", "")
  end
end

function Hud_OnUpdate()
  local dt = FrameSeconds()
  Hud_SetText("HudFpsText", "FPS: " .. GetFPS())
  -- Once a minute the frame rate goes to the log, for long games.
  HudMinute = HudMinute + dt
  if HudMinute >= 60 then
    HudMinute = HudMinute - 60
    print("Frame rate: " .. GetFPS() .. " FPS")
  end

  -- Joining a game changes the player number: client n plays as player n + 1.
  local player = GetPlayerID()
  if player ~= HudPlayer then
    HudPlayer = player
    AddLine("You are client #" .. (player - 1))
  end
  if player > 1 then
    Hud_SetText("HudClient", "You are client #" .. (player - 1))
  else
    Hud_SetText("HudClient", "")
  end

  local warning = GetWarning()
  if warning ~= "" and warning ~= HudWarning then
    HudWarningLeft = HudWarningTime
  end
  HudWarning = warning
  if HudWarningLeft > 0 then
    HudWarningLeft = HudWarningLeft - dt
    if warning ~= "" then Hud_SetText("HudWarningText", warning) end
    if HudWarningLeft <= 0 then Hud_SetText("HudWarningText", "") end
  end

  Hud_UnitPanel()
end
