/*
 * Paints the 2D interface over the finished frame, as rectangles drawn one at a time by a single
 * shader program. Draw sets the GL state once, then walks the event system's draw list in order,
 * turning each text or image into a Quad that DrawQuad sends as uniforms. Banners, the toast and a
 * full-screen advert follow through the same path. There is no depth test, so the order of calls
 * alone decides what lies on top. Text comes from the TextCache and sprites from a cache of
 * uploaded textures; positions are in pixels with the origin at the bottom left.
 */
#include "app/window/UiRenderer.h"

#include "app/window/AdOverlay.h"
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Texture.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace backlot::window {

using engine::Color;
using engine::Rect;

namespace {

// Needs no vertex buffer: gl_VertexID 0 to 3 gives the corners of a triangle strip. A rectangle at
// x 100, 200 wide, with softness 10 spans 90 to 310, and its texture coordinates run on past the
// edges, from -0.05 to 1.05.
constexpr const char* kQuadVertex = R"(
uniform vec2 uScreen;
uniform vec4 uRect;      // x, y, width, height in pixels (origin bottom-left)
uniform float uSoftness; // the quad grows by this much so a soft edge has room
uniform vec4 uUvRect;    // u0, v0, u1, v1 over the rectangle
out vec2 vPixel;
out vec2 vUv;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  vec2 pixel = uRect.xy - vec2(uSoftness) + corner * (uRect.zw + vec2(2.0 * uSoftness));
  vPixel = pixel;
  vec2 t = (pixel - uRect.xy) / max(uRect.zw, vec2(1e-4));
  vUv = mix(uUvRect.xy, uUvRect.zw, t);
  gl_Position = vec4(pixel / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// RoundedBox gives the distance to the outline, negative inside; a crisp edge covers a pixel fully
// at -0.5, by half at 0 and not at all at 0.5. The radius is capped at half the shorter side, so a
// large one makes a pill. A horizontal fill of 0.25 on a 200 pixel rectangle ends 50 pixels from
// its left. The radial angle is 0 at the bottom and reaches a quarter turn at the left. Coverage
// multiplies alpha alone, which suits the blend function set in Draw.
constexpr const char* kQuadFragment = R"(
in vec2 vPixel;
in vec2 vUv;
uniform vec4 uRect;
uniform vec4 uColor;
uniform float uRadius;     // corner radius, pixels
uniform float uSoftness;   // 0: crisp one-pixel edge; else a blur of this many pixels (shadows)
uniform int uFillMode;     // 0 whole, 1 horizontal, 2 vertical, 3 radial from the bottom, clockwise
uniform float uFillAmount;
uniform int uTextured;
uniform sampler2D uTexture;
out vec4 fragColor;

float RoundedBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
  vec2 halfSize = uRect.zw * 0.5;
  vec2 local = vPixel - (uRect.xy + halfSize);
  float cover;
  if (uRadius > 0.0 || uSoftness > 0.0) {
    float d = RoundedBox(local, halfSize, min(uRadius, min(halfSize.x, halfSize.y)));
    cover = uSoftness > 0.0 ? 1.0 - smoothstep(-uSoftness, uSoftness, d) : clamp(0.5 - d, 0.0, 1.0);
  } else {
    vec2 inside = clamp(halfSize + 0.5 - abs(local), 0.0, 1.0);
    cover = inside.x * inside.y;
  }
  if (uFillMode == 1) cover *= clamp(uFillAmount * uRect.z - (vPixel.x - uRect.x) + 0.5, 0.0, 1.0);
  else if (uFillMode == 2) cover *= clamp(uFillAmount * uRect.w - (vPixel.y - uRect.y) + 0.5, 0.0, 1.0);
  else if (uFillMode == 3) {
    float a = atan(-local.x, -local.y);
    if (a < 0.0) a += 6.28318530718;
    if (a / 6.28318530718 > uFillAmount) cover = 0.0;
  }
  vec4 color = uColor;
  if (uTextured == 1) color *= texture(uTexture, vUv);
  color.a *= cover;
  if (color.a <= 0.0) discard;
  fragColor = color;
}
)";

// Serves twice: it places the run in its rectangle and aligns the lines of a wrapped run with each
// other.
TextAlign Horizontal(engine::TextAlignment a) {
  switch (a) {
    case engine::TextAlignment::UpperLeft:
    case engine::TextAlignment::MiddleLeft:
    case engine::TextAlignment::LowerLeft: return TextAlign::Left;
    case engine::TextAlignment::UpperRight:
    case engine::TextAlignment::MiddleRight:
    case engine::TextAlignment::LowerRight: return TextAlign::Right;
    default: return TextAlign::Center;
  }
}

int Vertical(engine::TextAlignment a) {  // 1 top, 0 middle, -1 bottom
  switch (a) {
    case engine::TextAlignment::UpperLeft:
    case engine::TextAlignment::UpperCenter:
    case engine::TextAlignment::UpperRight: return 1;
    case engine::TextAlignment::LowerLeft:
    case engine::TextAlignment::LowerCenter:
    case engine::TextAlignment::LowerRight: return -1;
    default: return 0;
  }
}

}  // namespace

// As it stands, a whole, plain rectangle with sharp corners. The uv starts at the bottom edge, so
// an image whose first row is its top needs v swapped, as the text runs do.
struct UiRenderer::Quad {
  Rect rect;                 // pixels
  Color color = Color::White;
  float radius = 0.0f;
  float softness = 0.0f;
  int fillMode = 0;
  float fillAmount = 1.0f;
  GLuint texture = 0;
  engine::Vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
};

UiRenderer::UiRenderer() = default;
UiRenderer::~UiRenderer() = default;

bool UiRenderer::Init() {
  program_ = BuildProgram("interface", kQuadVertex, kQuadFragment);
  // The result is not checked: without a font the cache returns empty runs and the rest of the
  // interface still draws.
  text_.Init();
  if (!program_) return false;
  GLuint p = program_.Get();
  // Filled by position, so the order here must follow the fields of u_.
  u_ = {glGetUniformLocation(p, "uScreen"),   glGetUniformLocation(p, "uRect"),
        glGetUniformLocation(p, "uColor"),    glGetUniformLocation(p, "uRadius"),
        glGetUniformLocation(p, "uSoftness"), glGetUniformLocation(p, "uFillMode"),
        glGetUniformLocation(p, "uFillAmount"), glGetUniformLocation(p, "uTextured"),
        glGetUniformLocation(p, "uUvRect"),   glGetUniformLocation(p, "uTexture")};
  // Holds no attributes, but a core profile context draws nothing without a vertex array bound.
  vao_ = MakeVertexArray();
  // Sampled like the text and sprite textures (linear, clamped), and not a power of two in size,
  // as those seldom are.
  white_ = MakeTexture();
  // Nine opaque white pixels, bound whenever a quad has no texture, so the sampler has a complete
  // texture behind it.
  const std::vector<uint8_t> white(3 * 3 * 4, 255);
  glBindTexture(GL_TEXTURE_2D, white_.Get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// Relies on Draw having bound the program, the vertex array and texture unit 0. Every per-quad
// uniform is set each time, so nothing carries over from the quad before.
void UiRenderer::DrawQuad(const Quad& q) {
  // Empty or fully transparent quads cost no draw call and are not counted.
  if (q.rect.width <= 0.0f || q.rect.height <= 0.0f || q.color.a <= 0.0f) return;
  glUniform4f(u_.rect, q.rect.x, q.rect.y, q.rect.width, q.rect.height);
  glUniform4f(u_.color, q.color.r, q.color.g, q.color.b, std::clamp(q.color.a, 0.0f, 1.0f));
  glUniform1f(u_.radius, q.radius);
  glUniform1f(u_.softness, q.softness);
  glUniform1i(u_.fillMode, q.fillMode);
  glUniform1f(u_.fillAmount, q.fillAmount);
  glUniform1i(u_.textured, q.texture ? 1 : 0);
  glUniform4f(u_.uvRect, q.uv.x, q.uv.y, q.uv.z, q.uv.w);
  glBindTexture(GL_TEXTURE_2D, q.texture ? q.texture : white_.Get());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats_.quads;
}

// Returns 0 for a name that is neither loaded nor can be generated; the image then appears as a
// rectangle in its plain colour.
GLuint UiRenderer::SpriteTexture(engine::Engine& engine, const std::string& name) {
  auto& textures = engine.GetService<engine::Textures>();
  if (!textures.Has(name) && !engine::TextureGenerators::Has(name)) return 0;
  std::shared_ptr<engine::Texture> texture = textures.Get(name);
  if (!texture) return 0;
  Sprite& s = sprites_[name];
  // The upload is reused only while the name still leads to the same texture object at the same
  // version. The version alone would miss a new object that happens to carry an equal number. The
  // source is held weakly, so this cache does not keep the pixels alive.
  if (s.texture && s.source.lock() == texture && s.version == texture->Version()) return s.texture.Get();
  s.source = texture;
  s.version = texture->Version();
  // A changed sprite keeps its GL texture and only has the contents replaced.
  if (!s.texture) s.texture = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, s.texture.Get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture->Pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return s.texture.Get();
}

// The run is rendered at its final size on screen instead of being stretched: font size 30 at
// scale 1.5 is drawn at 45 pixels. Its glyphs are white and tinted here, so a change of colour or
// a fade needs no new run.
void UiRenderer::DrawText(const engine::Text& text, Rect px, Color color, float scale) {
  if (text.text.empty() || color.a <= 0.0f) return;
  int size = static_cast<int>(std::lround(text.fontSize * scale));
  if (size < 1) return;
  TextAlign align = Horizontal(text.alignment);
  // At least 1, because 0 tells the cache not to wrap at all.
  int wrap = text.wrap ? std::max(1, static_cast<int>(std::floor(px.width))) : 0;
  const TextRun& run = text_.Get(text.text, size, text.bold, wrap, align);
  if (!run.texture) return;
  float w = static_cast<float>(run.width), h = static_cast<float>(run.height);
  // A run wider than its rectangle is not clipped: it spills to the right, to the left, or evenly
  // to both sides, by its alignment.
  float x = align == TextAlign::Left    ? px.x
            : align == TextAlign::Right ? px.XMax() - w
                                        : px.x + (px.width - w) * 0.5f;
  int v = Vertical(text.alignment);
  // y grows upwards, so text aligned to the top hangs down from YMax.
  float y = v > 0 ? px.YMax() - h : v < 0 ? px.y : px.y + (px.height - h) * 0.5f;
  Quad q;
  // Whole pixels keep the glyphs as sharp as SDL_ttf drew them.
  q.rect = Rect{std::round(x), std::round(y), w, h};
  q.color = color;
  q.texture = run.texture;
  q.uv = engine::Vec4(0.0f, 1.0f, 1.0f, 0.0f);  // the run's rows go top to bottom
  DrawQuad(q);
  ++stats_.texts;
}

// Sets all the GL state it depends on, as the scene passes leave their own behind. The statistics
// start afresh on each call, even when there is no program to draw with.
void UiRenderer::Draw(engine::Engine& engine, int width, int height) {
  stats_ = UiStats{};
  width_ = width;
  height_ = height;
  if (!program_) return;
  glBindVertexArray(vao_.Get());
  glUseProgram(program_.Get());
  glUniform2f(u_.screen, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(u_.texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
  // 1, where GL_SRC_ALPHA would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, width, height);

  auto& events = engine.GetService<engine::EventSystem>();
  for (const engine::UIDrawItem& item : events.DrawList()) {
    const float s = item.scaleFactor;
    // From canvas units to pixels: at scale 2 a rectangle at (10, 20) of 100 by 50 lands at (20,
    // 40) as 200 by 100.
    Rect px{item.rect.x * s, item.rect.y * s, item.rect.width * s, item.rect.height * s};
    // Only items wholly off the screen are passed over, and an image's drop shadow goes with it.
    if (px.XMax() < 0 || px.YMax() < 0 || px.x > static_cast<float>(width) || px.y > static_cast<float>(height))
      continue;
    if (const auto* text = dynamic_cast<const engine::Text*>(item.graphic)) {
      DrawText(*text, px, item.color, s);
      continue;
    }
    const auto* image = dynamic_cast<const engine::Image*>(item.graphic);
    if (!image) continue;
    Quad q;
    q.rect = px;
    q.color = item.color;
    if (image->type == engine::ImageType::Filled) {
      // Any fill method other than horizontal or vertical is drawn as radial.
      q.fillMode = image->fillMethod == engine::FillMethod::Horizontal ? 1
                   : image->fillMethod == engine::FillMethod::Vertical ? 2
                                                                       : 3;
      q.fillAmount = image->FillAmount();
      // Leaves before the panel look is read, so an empty bar casts no shadow either.
      if (q.fillAmount <= 0.0f) continue;
    }
    if (!image->sprite.empty()) q.texture = SpriteTexture(engine, image->sprite);
    if (const auto* look = item.object->Get<content::ui::PanelLook>(); look && look->IsLive()) {
      q.radius = std::max(look->cornerRadius, 0.0f) * s;
      if (look->dropShadow) {
        Quad shadow;
        // Drawn ahead of the image, so it lies beneath, six units lower.
        shadow.rect = Rect{px.x, px.y - 6.0f * s, px.width, px.height};
        shadow.radius = q.radius;
        // Kept at 1 or more, since 0 would switch the shader to a crisp edge.
        shadow.softness = std::max(10.0f * s, 1.0f);
        // Follows the item's alpha, so the shadow fades along with its panel.
        shadow.color = Color{0.0f, 0.0f, 0.0f, 0.35f * item.color.a};
        // A filled image's shadow is as full as the image.
        shadow.fillMode = q.fillMode;
        shadow.fillAmount = q.fillAmount;
        DrawQuad(shadow);
      }
    }
    DrawQuad(q);
  }
  // The network's views lie over the game's interface; the toast over them, and a full-screen
  // advert over everything.
  const auto* network = engine.FindService<engine::ads::AdNetwork>();
  if (network) DrawBanners(*network, width, height);
  DrawToast(engine, width, height);
  if (network) DrawFullScreenAdvert(*network, width, height);
  // Comes after the last text of the frame: it may drop runs, and with them the textures that
  // references from Get describe.
  text_.EndFrame();
  glDisable(GL_BLEND);
  // Depth writes have to be on again before the next depth clear, which the mask would otherwise
  // block.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  CheckGl("interface pass");
}

void UiRenderer::DrawToast(engine::Engine& engine, int width, int height) {
  const engine::ToastMessage* toast = engine.GetService<engine::Toast>().Current();
  if (!toast || toast->text.empty()) return;
  const float s = CanvasScale(width, height);
  // Fades in over the first quarter second and out over the last.
  float shown = toast->seconds - toast->remaining;
  // The smaller of the time shown and the time left sets the alpha: 0.1 s into a toast of 2 s
  // gives 0.4. One shorter than half a second never becomes fully opaque.
  float alpha = std::clamp(std::min(shown, toast->remaining) / 0.25f, 0.0f, 1.0f);
  int size = std::max(1, static_cast<int>(std::lround(40.0f * s)));
  // Long messages wrap at four fifths of the screen, 864 pixels on a width of 1080.
  int maxWidth = static_cast<int>(static_cast<float>(width) * 0.8f);
  const TextRun& run = text_.Get(toast->text, size, false, maxWidth, TextAlign::Center);
  if (!run.texture) return;
  float padX = 48.0f * s, padY = 24.0f * s;
  // The panel is sized from the rendered run, so it grows with the number of lines.
  float w = static_cast<float>(run.width) + 2 * padX, h = static_cast<float>(run.height) + 2 * padY;
  float x = (static_cast<float>(width) - w) * 0.5f;
  float margin = 90.0f * s;
  // Any position but Top is placed at the bottom margin.
  float y = toast->position == engine::ToastPosition::Top ? static_cast<float>(height) - margin - h : margin;
  Quad panel;
  panel.rect = Rect{std::round(x), std::round(y), std::round(w), std::round(h)};
  panel.color = Color{0.08f, 0.09f, 0.12f, 0.9f * alpha};
  // Half the height rounds the ends into a pill.
  panel.radius = h * 0.5f;
  DrawQuad(panel);
  Quad text;
  text.rect = Rect{std::round(x + padX), std::round(y + padY), static_cast<float>(run.width),
                   static_cast<float>(run.height)};
  text.color = Color{1.0f, 1.0f, 1.0f, alpha};
  text.texture = run.texture;
  text.uv = engine::Vec4(0.0f, 1.0f, 1.0f, 0.0f);
  DrawQuad(text);
}

// Centres a single run in the box with wrapping off. Text too large for the box is neither shrunk
// nor clipped, so callers choose a size that fits.
void UiRenderer::DrawLine(const std::string& text, int pixelSize, bool bold, Rect box, Color color) {
  if (text.empty() || pixelSize < 1) return;
  const TextRun& run = text_.Get(text, pixelSize, bold, 0, TextAlign::Center);
  if (!run.texture) return;
  float w = static_cast<float>(run.width), h = static_cast<float>(run.height);
  Quad q;
  q.rect = Rect{std::round(box.x + (box.width - w) * 0.5f), std::round(box.y + (box.height - h) * 0.5f), w, h};
  q.color = color;
  q.texture = run.texture;
  q.uv = engine::Vec4(0.0f, 1.0f, 1.0f, 0.0f);
  DrawQuad(q);
  ++stats_.texts;
}

void UiRenderer::DrawBanners(const engine::ads::AdNetwork& network, int width, int height) {
  namespace palette = content::ui::palette;
  for (const engine::ads::BannerModel& banner : network.VisibleBanners()) {
    Rect box = LayOutBanner(banner, width, height);
    // A one-dp frame round a dark card saying what it is.
    float dp = box.height / static_cast<float>(std::max(banner.size.height, 1));
    float border = std::max(1.0f, std::round(dp));
    Quad frame;
    // The frame is a full rectangle; the card drawn over it leaves only the border showing.
    frame.rect = box;
    frame.color = palette::TextMuted;
    DrawQuad(frame);
    Quad inside;
    inside.rect = Rect{box.x + border, box.y + border, box.width - 2 * border, box.height - 2 * border};
    inside.color = palette::Panel;
    DrawQuad(inside);
    // With the same 50 dp banner, 40% of the height is 60 pixels and 24 dp is 72, so 60 is used;
    // the second limit holds the label back on tall banners.
    int size = static_cast<int>(std::lround(std::min(box.height * 0.4f, 24.0f * dp)));
    DrawLine("Advert", size, true, inside.rect, palette::Text);
    ++stats_.banners;
  }
}

// Painted from back to front: backdrop, card, labels, ring and, when the layout has one, the close
// button.
void UiRenderer::DrawFullScreenAdvert(const engine::ads::AdNetwork& network, int width, int height) {
  namespace palette = content::ui::palette;
  auto advert = network.FullScreen();
  if (!advert) return;
  const FullScreenLayout l = LayOutFullScreen(*advert, width, height);
  const float k = l.textScale;
  Quad backdrop;
  backdrop.rect = l.screen;
  backdrop.color = palette::Overlay;
  backdrop.color.a = 1.0f;  // the advert hides the game completely
  DrawQuad(backdrop);

  Quad card;
  card.rect = l.card;
  card.color = palette::Panel;
  card.radius = content::ui::kCornerRadius * k;
  DrawQuad(card);
  DrawLine("Advert", static_cast<int>(std::lround(content::ui::text_size::Title * k)), true, l.title, palette::Text);
  DrawLine(std::string(AdvertKind(advert->format)), static_cast<int>(std::lround(content::ui::text_size::Button * k)),
           false, l.kind, palette::TextMuted);

  // The ring empties clockwise as the advert runs; the seconds left sit in its middle.
  Quad track;
  // The ring is made of three stacked discs: the track, the part still to run, and a smaller one
  // in the card's colour that hides the middle.
  track.rect = l.ring;
  track.radius = l.ring.width * 0.5f;
  track.color = palette::Track;
  DrawQuad(track);
  Quad left = track;
  left.color = palette::Accent;
  left.fillMode = 3;
  // With 7.5 of 30 seconds left this is 0.25, the quarter from the bottom round to the left. The
  // clamp covers a remaining time below zero or above the full length.
  left.fillAmount = static_cast<float>(std::clamp(advert->remainingSeconds / AdvertLength(advert->format), 0.0, 1.0));
  // Skipped at 0, where the shader would still keep pixels at an angle of exactly 0.
  if (left.fillAmount > 0.0f) DrawQuad(left);
  Quad hole = track;
  // A ring 200 pixels wide gets a band of 20 and a hole of 160.
  float inset = std::round(l.ring.width * 0.1f);
  hole.rect = Rect{l.ring.x + inset, l.ring.y + inset, l.ring.width - 2 * inset, l.ring.height - 2 * inset};
  hole.radius = hole.rect.width * 0.5f;
  hole.color = palette::Panel;
  DrawQuad(hole);
  DrawLine(Countdown(advert->remainingSeconds), static_cast<int>(std::lround(96.0f * k)), true, hole.rect,
           palette::Text);

  // The layout decides whether there is a button; without one nothing is drawn in its place.
  if (l.close) {
    Quad button;
    button.rect = *l.close;
    button.radius = l.close->width * 0.5f;
    button.color = palette::Secondary;
    DrawQuad(button);
    DrawLine("X", static_cast<int>(std::lround(l.close->height * 0.55f)), true, *l.close, palette::Text);
  }
  stats_.advert = true;
}

}  // namespace backlot::window
