// The frame drawing.
#pragma once

// Draws one frame and swaps the buffers. picking is always false from the frame loop.
void DrawFrame(bool picking);
