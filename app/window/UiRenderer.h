#pragma once
// Draws the interface over the scene: every graphic of EventSystem::DrawList() back to front,
// scaled from its canvas to the window: images and panels with their colour and fill amount
// (horizontal, vertical, radial), rounded corners and a soft shadow where the content asks for
// them, text through SDL_ttf, then the ad network's banners, the toast, and a full-screen advert
// over everything while one is up.
#include "app/window/Gl.h"
#include "app/window/TextCache.h"
#include "platform/math/Math.h"

#include <memory>
#include <unordered_map>

namespace engine {
class Engine;
namespace ads {
class AdNetwork;
}
class Texture;
class Text;
struct UIDrawItem;
}  // namespace engine

namespace backlot::window {

struct UiStats {
  int quads = 0;  // draw calls this frame (panels, shadows, text runs)
  int texts = 0;
  int banners = 0;       // banner boxes drawn
  bool advert = false;   // a full-screen advert was drawn
};

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  bool Init();
  // Draws into the bound framebuffer of `width` x `height` pixels (origin bottom-left).
  void Draw(engine::Engine& engine, int width, int height);
  const UiStats& Stats() const { return stats_; }
  TextCache& Texts() { return text_; }

 private:
  struct Quad;
  void DrawQuad(const Quad& q);
  void DrawText(const engine::Text& text, engine::Rect pixels, engine::Color color, float scale);
  // A single line centred in `box`, `pixelSize` pixels high.
  void DrawLine(const std::string& text, int pixelSize, bool bold, engine::Rect box, engine::Color color);
  void DrawToast(engine::Engine& engine, int width, int height);
  void DrawBanners(const engine::ads::AdNetwork& network, int width, int height);
  void DrawFullScreenAdvert(const engine::ads::AdNetwork& network, int width, int height);
  GLuint SpriteTexture(engine::Engine& engine, const std::string& name);

  GlProgram program_;
  GlVertexArray vao_;
  // Bound for the quads without a texture: one texture state for every quad, so the driver builds
  // one program for all of them rather than one per state.
  GlTexture white_;
  struct {
    GLint screen, rect, color, radius, softness, fillMode, fillAmount, textured, uvRect, texture;
  } u_{};
  TextCache text_;
  struct Sprite {
    std::weak_ptr<engine::Texture> source;
    uint64_t version = 0;
    GlTexture texture;
  };
  std::unordered_map<std::string, Sprite> sprites_;
  UiStats stats_;
  int width_ = 0, height_ = 0;
};

}  // namespace backlot::window
