// App shell: program entry, main window, start-up and frame loop.
// Program entry, main window, start-up sequence, frame loop and shutdown.
#include "app/FGlWindow.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "assets/FFonts.h"
#include "assets/FTextures.h"
#include "base/FBuild.h"
#include "base/FConsole.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "display/FResolution.h"
#include "input/FKeys.h"
#include "input/FSelection.h"
#include "interface/FInterfaceUtils.h"
#include "network/FLockstep.h"
#include "network/FNetwork.h"
#include "network/FTransmit.h"
#include "render/FCursor.h"
#include "render/FDisplay.h"
#include "render/FLoader.h"
#include "render/FTerrain.h"
#include "render/FView.h"
#include "scripting/FLua.h"
#include "world/FUnitLoad.h"

namespace {

void SdlMessageBox(const std::string& text) {
  // A hidden window cannot parent the box (start-up runs before the window is shown).
  SDL_Window* parent = ModelFrame && (SDL_GetWindowFlags(ModelFrame) & SDL_WINDOW_SHOWN) ? ModelFrame : nullptr;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, ApplicationTitle, text.c_str(), parent) != 0)
    std::fprintf(stderr, "%s: cannot show the message box: %s\n", ApplicationTitle, SDL_GetError());
}

// The clipboard holds UTF-8; scripts get the 8-bit text their strings hold.
std::string SdlClipboardText() {
  if (!SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  std::string result = text ? Latin1FromUtf8(text) : "";
  SDL_free(text);
  return result;
}

}  // namespace

void InstallSdlPlatform() {
  Platform = TPlatform{.KeyDown = SdlKeyState, .ClipboardText = SdlClipboardText, .ShowMessage = SdlMessageBox};
}

// ---------------------------------------------------------------------------
// Start-up sequence. Every subsystem is set up here, in this order; an error
// ends the sequence at the failing step (the caller shows it).
void FormCreate() {
  ScriptHost = LuaScriptHost;          // 1. the interface runs its scripts in Lua;
  ResetScripting();                    //    nothing reaches the interface script yet
                                       // 2. idle/activation handlers: the loop in RunApplication
  SetDisplayDefaults();                // 3. display defaults and mode
  ResetPointer();                      // 4. no placement, targeting or click pending;
  InstallSelectionHooks();             //    a death ends placement and targeting;
  SetUpWorld(ClientNumber + 1);        //    definitions, containers, MD5 check, grid, path search
  OpenLog();                           // 5. log file with its header
  StartFrameClock();                   // 6.
  FillScrollBindings();                // 7.
  CreateRenderingContext(ModelFrame);  // 8. (loads the default font)
  InitPointer();                       // 9. our own cursor replaces the system pointer
  CreateFontCache();                   // 10.
  // 11. Interface and scripts. It runs before the network starts, and
  //     starting the network sets the server address: a "SetServer" in an
  //     "OnLoad" handler would be undone, so joining belongs to the chat box.
  LoadInterface();
  WriteWelcomeText();    // 12.
  InitCamera();          // 13.
  InitTerrain();         // 14.
  StartNetwork();        // 15. endpoint and client table
  CreateTextureCache();  // 16.
  LoadModelSet();        // 17.
}

void FormDestroy() {
  ReleaseRenderingContext();
  CloseScripting();
  RestoreDisplayMode();
  SDL_ShowCursor(SDL_ENABLE);
}

// ---------------------------------------------------------------------------
// One pass of the frame loop.
void AppIdle() {
  TickFrameClock();  // 1.
  PollNetwork();     // 2. at most one datagram
  DrawFrame(false);  // 3.
  AdvanceWorld();    // 4. the world's update (in a shared game: the turns due)
}

void AppActivate() { ApplyDisplayMode(); }
void AppDeactivate() { RestoreDisplayMode(); }

namespace {

void FormResize() {
  int w = 0, h = 0;
  SDL_GetWindowSize(ModelFrame, &w, &h);
  ViewportSize = {w, h};
}

void FormKeyDown(int vk) { KeyCommand(vk); }

}  // namespace

void HandleWindowEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window goes straight to its destruction: no leave request.
      RequestTermination();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: FormResize(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: AppActivate(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: AppDeactivate(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      const int vk = VirtualKeyFromSdl(e.key.keysym.sym);
      if (vk != 0) FormKeyDown(vk);
      // SDL gives Enter, Backspace, Escape, Tab and Ctrl + a key no text
      // event: their characters are delivered from the key, after its game
      // meaning.
      const TKeyModifiers held{.Ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0, .Alt = (e.key.keysym.mod & KMOD_ALT) != 0};
      if (const int code = ControlCharacterOfKey(vk, held); code != 0) DeliverKeyPress(code);
      break;
    }
    case SDL_TEXTINPUT:
      for (const int code : TypedCharacters(e.text.text)) DeliverKeyPress(code);
      break;
    case SDL_MOUSEMOTION: MouseMoved(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
        LeftButtonDown();
      else if (e.button.button == SDL_BUTTON_RIGHT)
        RightButtonDown();
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) LeftButtonUp();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
int RunApplication() {
  InstallSdlPlatform();
  SDL_SetHint(SDL_HINT_APP_NAME, ApplicationTitle);
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s: cannot start the window system: %s\n", ApplicationTitle, SDL_GetError());
    return 1;
  }
  RequestPixelFormat();
  ModelFrame = SDL_CreateWindow(WindowCaption, 0, 0, InitialClientWidth, InitialClientHeight,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!ModelFrame) {
    ShowErrorBox(std::string("Cannot create the main window : ") + SDL_GetError());
    SDL_Quit();
    return 1;
  }

  Guarded(FormCreate);
  SDL_StartTextInput();  // typed characters for the interface's key handlers
  SDL_ShowWindow(ModelFrame);
  FormResize();

  // Idle passes back to back; pending events are handled between two passes.
  // A start-up that failed before the rendering context existed leaves
  // nothing to draw: then only events run (Escape still quits).
  SDL_Event e;
  while (!TerminationRequested()) {
    while (!TerminationRequested() && SDL_PollEvent(&e)) Guarded([&] { HandleWindowEvent(e); });
    if (TerminationRequested()) break;
    if (HasRenderingContext())
      Guarded(AppIdle);
    else
      SDL_WaitEventTimeout(nullptr, 100);
  }

  Guarded(FormDestroy);
  SDL_DestroyWindow(ModelFrame);
  ModelFrame = nullptr;
  SDL_Quit();
  return 0;
}
