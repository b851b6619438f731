#pragma once
// Text through SDL_ttf with DejaVu Sans (regular and bold, found at run time). Each distinct run
// (string, pixel size, weight, wrap width, alignment) is rendered once into a GL texture and kept
// while it is drawn; runs not drawn for a while are dropped.
#include "app/window/Gl.h"
#include "app/window/Sdl.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace backlot::window {

enum class TextAlign { Left, Center, Right };

struct TextRun {
  GLuint texture = 0;  // white glyphs, coverage in alpha; rows top to bottom
  int width = 0;       // pixels
  int height = 0;
};

class TextCache {
 public:
  TextCache();
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Opens SDL_ttf and finds the fonts. False (logged once) when no font can be found: text is then
  // not drawn, everything else is.
  bool Init();
  bool HasFont() const { return !regularPath_.empty(); }

  // The run for `text` at `pixelSize`; wrapWidth 0 breaks lines only at line breaks. An empty run
  // (texture 0) for empty text or when the font cannot render it.
  const TextRun& Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, TextAlign align);
  // Drops runs not asked for in the last `frames` calls of EndFrame.
  void EndFrame(int frames = 120);
  size_t Size() const { return runs_.size(); }
  uint64_t Renders() const { return renders_; }

  // Where DejaVu Sans is looked for, in order.
  static const char* const* FontFolders();

 private:
  struct Entry {
    TextRun run;
    GlTexture texture;
    uint64_t lastUsed = 0;
  };
  TTF_Font* Font(int pixelSize, bool bold);

  bool ttfOpen_ = false;
  std::string regularPath_, boldPath_;
  std::map<std::pair<int, bool>, FontPtr> fonts_;
  std::unordered_map<std::string, Entry> runs_;
  uint64_t frame_ = 0;
  uint64_t renders_ = 0;
  TextRun empty_;
};

}  // namespace backlot::window
