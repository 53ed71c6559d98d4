-- The chat box: Enter opens it, printable characters (ASCII and Latin-1)
-- edit it, Backspace deletes a character and Ctrl+Backspace a word, Ctrl+V
-- pastes the clipboard's first line, Enter sends and closes it (an empty box
-- just closes), Escape closes it without sending. While it is open it holds
-- the keyboard (HoldKeyboard): keys type and nothing else, so "a" does not
-- start the Speed ability, digits recall no group and Escape does not quit.
--
-- "/connect <ip_server> <ip_self>" joins the copy at ip_server instead of
-- sending; anything else starting with "/connect" shows the usage. "/help"
-- shows the help on this console only.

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
  if text == "/help" then
    Console_Help()
    return
  end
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
  HoldKeyboard(open)
  if open then Chat_Show() end
end

-- Characters the box takes: what the game's fonts draw (ASCII and Latin-1).
function Chat_Typeable(code)
  return (code >= 32 and code <= 126) or (code >= 160 and code <= 255)
end

-- Appends as much of the text as there is room for; says so when cut.
function Chat_Append(text)
  local room = ChatMax - string.len(ChatText)
  if string.len(text) > room then
    text = string.sub(text, 1, room)
    ChatRefused = 2
  end
  ChatText = ChatText .. text
end

-- The clipboard's first line, without the characters the box does not take.
function Chat_Paste()
  local text = string.gsub(GetClipBoard(), "[\r\n].*$", "")
  text = string.gsub(text, "\t", " ")
  text = string.gsub(text, "[%z\1-\31\127-\159]", "")
  Chat_Append(text)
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
  elseif code == 27 then
    Chat_SetOpen(false)
    return
  elseif code == 8 then
    ChatText = string.sub(ChatText, 1, -2)
  elseif code == 127 then
    ChatText = string.gsub(ChatText, "[^ ]* *$", "", 1)
  elseif code == 22 then
    Chat_Paste()
  elseif Chat_Typeable(code) then
    Chat_Append(string.char(code))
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
