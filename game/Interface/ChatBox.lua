-- The chat box: Enter opens it, printable characters edit it, Backspace
-- deletes, Enter sends and closes it (an empty box just closes). The game's
-- keys keep their meaning meanwhile: typing "a" also starts the Speed
-- ability, digits recall groups, Escape quits.
--
-- "/connect <ip_server> <ip_self>" joins the copy at ip_server instead of
-- sending; anything else starting with "/connect" shows the usage.

ChatMax = 255        -- characters a chat message carries
ChatShown = 70       -- characters the box shows (the end of a longer text)
ChatText = ""
ChatOpen = false
ChatBlink = 0        -- seconds into the caret's blink
ChatRefused = 0      -- seconds the "full" sign still shows

ChatUsage = "Usage: /connect <ip_server> <ip_self>, two dotted IPv4 addresses, e.g. /connect 192.168.0.2 192.168.0.3"

-- True for a dotted IPv4 address: four numbers from 0 to 255.
function Chat_IsAddress(text)
  local _, _, a, b, c, d = string.find(text, "^(%d%d?%d?)%.(%d%d?%d?)%.(%d%d?%d?)%.(%d%d?%d?)$")
  if not a then return false end
  for _, part in ipairs({ a, b, c, d }) do
    if tonumber(part) > 255 then return false end
  end
  return true
end

-- The command's two addresses, or nil when the text is not a well-formed
-- /connect. Second result: whether the text is a /connect at all.
function Chat_ParseConnect(text)
  if string.find(text, "^/connect$") == nil and string.find(text, "^/connect%s") == nil then
    return nil, false
  end
  local _, _, server, own = string.find(text, "^/connect%s+(%S+)%s+(%S+)%s*$")
  if server and Chat_IsAddress(server) and Chat_IsAddress(own) then return { server, own }, true end
  return nil, true
end

function Chat_Send(text)
  if text == "" then return end
  local addresses, isConnect = Chat_ParseConnect(text)
  if isConnect then
    if addresses then
      AddLine("Joining " .. addresses[1] .. " as " .. addresses[2] .. " ...")
      SetServer(addresses[1], addresses[2])
    else
      AddLine(ChatUsage)
    end
    return
  end
  SendChatMessage(text)
end

function Chat_Show()
  local text = ChatText
  if string.len(text) > ChatShown then text = "..." .. string.sub(text, -ChatShown) end
  local caret = " "
  if ChatBlink < 0.5 then caret = "_" end
  local sign = ""
  if ChatRefused > 0 then sign = "   [" .. ChatMax .. " characters at most]" end
  SetText("ChatBoxText", "Say: " .. text .. caret .. sign)
end

function Chat_SetOpen(open)
  ChatOpen = open
  ChatText = ""
  ChatBlink = 0
  ChatRefused = 0
  SetVisible("ChatBox", open)
  if open then Chat_Show() end
end

function ChatBox_OnKey(code)
  if not ChatOpen then
    if code == 13 then Chat_SetOpen(true) end
    return
  end
  if code == 13 then
    local text = ChatText
    Chat_SetOpen(false)
    Chat_Send(text)
    return
  elseif code == 8 then
    ChatText = string.sub(ChatText, 1, -2)
  elseif code >= 32 and code <= 126 then
    if string.len(ChatText) < ChatMax then
      ChatText = ChatText .. string.char(code)
    else
      ChatRefused = 2
    end
  end
  ChatBlink = 0
  Chat_Show()
end

-- Runs while the box is open (a hidden frame is not updated).
function ChatBox_OnUpdate()
  local dt = FrameSeconds()
  ChatBlink = ChatBlink + dt
  if ChatBlink >= 1 then ChatBlink = ChatBlink - 1 end
  if ChatRefused > 0 then ChatRefused = ChatRefused - dt end
  Chat_Show()
end
