// Render layer: camera, terrain, models, the scene frame and the pointer.
// Frame drawing: the passes of one frame, in order, and the scene they draw.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>

#include "display/FResolution.h"
#include "interface/FInterfaceDraw.h"
#include "interface/FXMLLoader.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FOverlay.h"
#include "render/FTerrain.h"
#include "render/FView.h"

int32_t NameCounter = 0;

void DrawFrame(bool picking) {
  // Black where the view reaches past the map's far edge, rather than
  // whatever the previous frame left there.
  glClearColor(0, 0, 0, 1);
  glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  EdgeScroll();
  PickUnits();
  SetupView();
  UnprojectPointer();
  glEnable(GL_DEPTH_TEST);
  DrawScene(false);
  DrawCursor();
  glFlush();
  SDL_GL_SwapWindow(ModelFrame);
}

void DrawScene(bool picking) {
  NameCounter = 0;
  if (!picking) DrawTerrain();
  DrawUnits(picking);
  DrawOverlay(picking);
  if (picking) glLoadName(static_cast<GLuint>(NameCounter));
}

void DrawOverlay(bool picking) {
  if (picking) return;
  const int width = ViewportSize.Width, height = ViewportSize.Height;
  CaptureSceneMatrices();  // the camera, for what the overlay places over the world
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, width, height, 0);  // one unit per pixel, origin top-left, y downward
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  DrawBattlefieldOverlay();
  if (Mouse.Dragging) DrawSelectionBox(Mouse.DragStartX, Mouse.DragStartY, Mouse.X, Mouse.Y);
  if (FrameTable.empty()) return;  // before the first interface load
  // The interface, scaled from its root's design size to the window.
  const FrameType& root = *FrameTable[0];
  glPushMatrix();
  glScaled(double(width) / root.width, double(height) / root.height, 1);
  DrawInterfaceFrame(0);
  glPopMatrix();
}
