-- What the game's interface scripts share, included before them all.

-- The level AddLine gets with a line (its second argument).
LineDebug = 0      -- the log's chatter: routes, strikes, files read, the listing
LineWarning = 1    -- a log entry at level Warning
LineError = 2      -- something went wrong (a file, a script, the data)
LineConsole = 3    -- a player-facing console line
LineTraffic = 4    -- a console line about a datagram sent

-- Seconds one frame takes, from the frame rate of the last full second (1/30
-- until the first second has passed).
function FrameSeconds()
  local fps = GetFPS()
  if fps < 1 then fps = 30 end
  return 1 / fps
end
