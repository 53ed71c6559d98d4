// Frame drawing: the passes of one frame, in order.
#include "render/FDisplay.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include "app/FGlWindow.h"
#include "render/FView.h"

void DrawFrame(bool picking) {
  // The colour buffer is cleared too until the terrain covers the view.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  EdgeScroll();
  // picking pass: PickUnits
  SetupView();
  // UnprojectPointer; depth test; DrawScene; DrawCursor
  glFlush();
  SDL_GL_SwapWindow(ModelFrame);
}
