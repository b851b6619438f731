/*
 * Turns strings into GL textures and hands the same texture back for as long as the run stays in
 * use. Init finds the font files; Get then looks a run up by its key, and on a miss opens the font
 * through Font, renders, uploads and stores the result. Each Get stamps its entry with the frame
 * counter that EndFrame advances, and EndFrame drops entries by that stamp.
 */
#include "app/window/TextCache.h"

#include "platform/log/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace backlot::window {

TextCache::TextCache() = default;

TextCache::~TextCache() {
  // Fonts must be closed before TTF_Quit; left to the members' own destructors, they would close
  // after it.
  runs_.clear();
  fonts_.clear();
  if (ttfOpen_) TTF_Quit();
}

const char* const* TextCache::FontFolders() {
  static const char* const folders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                                        "/usr/share/fonts/dejavu", "/usr/local/share/fonts", nullptr};
  return folders;
}

bool TextCache::Init() {
  if (TTF_Init() != 0) {
    engine::log::Error("Cannot start SDL_ttf ({}); text is not drawn", TTF_GetError());
    return false;
  }
  // Set before the font search, so the destructor shuts SDL_ttf down even when no font is found.
  ttfOpen_ = true;
  namespace fs = std::filesystem;
  for (const char* const* folder = FontFolders(); *folder; ++folder) {
    fs::path regular = fs::path(*folder) / "DejaVuSans.ttf";
    fs::path bold = fs::path(*folder) / "DejaVuSans-Bold.ttf";
    std::error_code ec;
    if (regularPath_.empty() && fs::exists(regular, ec)) regularPath_ = regular.string();
    if (boldPath_.empty() && fs::exists(bold, ec)) boldPath_ = bold.string();
  }
  // Either weight stands in for the other when only one is installed.
  if (regularPath_.empty() && !boldPath_.empty()) regularPath_ = boldPath_;
  if (boldPath_.empty()) boldPath_ = regularPath_;
  if (regularPath_.empty()) {
    engine::log::Error("DejaVu Sans is not installed (package fonts-dejavu-core); text is not drawn");
    return false;
  }
  return true;
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.get();
  FontPtr font(TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), pixelSize));
  if (!font) engine::log::Error("Cannot open {} at {} px: {}", bold ? boldPath_ : regularPath_, pixelSize, TTF_GetError());
  TTF_Font* raw = font.get();
  // A failed open is stored as null, so it is logged once per size and weight.
  fonts_.emplace(key, std::move(font));
  return raw;
}

const TextRun& TextCache::Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, TextAlign align) {
  if (text.empty() || !HasFont() || pixelSize < 1) return empty_;
  pixelSize = std::min(pixelSize, 1024);
  // The text goes last, so a "|" inside it cannot make two different runs share a key.
  std::string key = fmt::format("{}|{}|{}|{}|{}", pixelSize, bold ? 1 : 0, wrapWidth, static_cast<int>(align), text);
  auto it = runs_.find(key);
  if (it != runs_.end()) {
    it->second.lastUsed = frame_;
    return it->second.run;
  }
  Entry entry;
  entry.lastUsed = frame_;
  if (TTF_Font* font = Font(pixelSize, bold)) {
    // Alignment is state of the font, shared by its runs, so it is set before each rendering.
    TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    SurfacePtr rendered(TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                       static_cast<Uint32>(std::max(wrapWidth, 0))));
    // SDL_ttf hands back ARGB; GL wants the bytes in RGBA order.
    SurfacePtr rgba(rendered ? SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_RGBA32, 0) : nullptr);
    if (rgba) {
      entry.texture = MakeTexture();
      glBindTexture(GL_TEXTURE_2D, entry.texture.Get());
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      // SDL may pad its rows; the row length is given in pixels, four bytes each.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      entry.run = TextRun{entry.texture.Get(), rgba->w, rgba->h};
      ++renders_;
    } else {
      engine::log::Error("Cannot render the text \"{}\": {}", text, TTF_GetError());
    }
  }
  // Failures are kept too, as runs with texture 0. The reference survives later insertions, but
  // not the run's removal in EndFrame.
  return runs_.emplace(std::move(key), std::move(entry)).first->second.run;
}

void TextCache::EndFrame(int frames) {
  ++frame_;
  if (frame_ % 30 != 0) return;
  uint64_t keep = static_cast<uint64_t>(std::max(frames, 1));
  // Checked every 30th frame only: with 120 to keep, a run last used at frame 5 goes at frame 150.
  std::erase_if(runs_, [&](const auto& kv) { return frame_ - kv.second.lastUsed > keep; });
}

}  // namespace backlot::window
