/*
 * Ties SDL handles and subsystems to C++ lifetimes, so that leaving scope releases them. Plain
 * pointers go through unique_ptr with one shared deleter, while the GL context and the subsystem
 * flags get move-only classes in which null or 0 means nothing is owned.
 */
#pragma once
// Owners for SDL objects: each frees its handle with the SDL call that matches it.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>

#include <memory>

namespace backlot::window {

// Overload resolution on the pointer type picks the matching SDL call; unique_ptr skips the
// deleter for null.
struct SdlFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
  void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
  void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

using SurfacePtr = std::unique_ptr<SDL_Surface, SdlFree>;
using WindowPtr = std::unique_ptr<SDL_Window, SdlFree>;
using FontPtr = std::unique_ptr<TTF_Font, SdlFree>;
using ChunkPtr = std::unique_ptr<Mix_Chunk, SdlFree>;
using ControllerPtr = std::unique_ptr<SDL_GameController, SdlFree>;

// SDL_GL_CreateContext / SDL_GL_DeleteContext.
class GlContext {
 public:
  GlContext() = default;
  explicit GlContext(SDL_GLContext c) : context_(c) {}
  ~GlContext() { Reset(); }
  // Emptying the source leaves one owner, so the context is deleted once.
  GlContext(GlContext&& o) noexcept : context_(o.context_) { o.context_ = nullptr; }
  GlContext& operator=(GlContext&& o) noexcept {
    if (this != &o) {
      // The context already held is released before the new one is taken; the self-check above
      // keeps a self-move from deleting it.
      Reset();
      context_ = o.context_;
      o.context_ = nullptr;
    }
    return *this;
  }
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  SDL_GLContext Get() const { return context_; }
  explicit operator bool() const { return context_ != nullptr; }
  void Reset() {
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }

 private:
  SDL_GLContext context_ = nullptr;
};

// One SDL subsystem initialised for the owner's lifetime (SDL_InitSubSystem / SDL_QuitSubSystem).
class SdlSubsystem {
 public:
  SdlSubsystem() = default;
  // A failed init stores 0, so the object tests false and its destructor quits nothing.
  explicit SdlSubsystem(Uint32 flags) : flags_(SDL_InitSubSystem(flags) == 0 ? flags : 0) {}
  ~SdlSubsystem() { Reset(); }
  SdlSubsystem(SdlSubsystem&& o) noexcept : flags_(o.flags_) { o.flags_ = 0; }
  SdlSubsystem& operator=(SdlSubsystem&& o) noexcept {
    if (this != &o) {
      Reset();
      flags_ = o.flags_;
      o.flags_ = 0;
    }
    return *this;
  }
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;
  explicit operator bool() const { return flags_ != 0; }
  void Reset() {
    // SDL counts inits per subsystem, so each successful init needs exactly one quit; zeroing the
    // flags makes a second Reset do nothing.
    if (flags_) SDL_QuitSubSystem(flags_);
    flags_ = 0;
  }

 private:
  Uint32 flags_ = 0;
};

}  // namespace backlot::window
