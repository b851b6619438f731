/*
 * Turns a fixed table of surface looks into shared engine materials and sets an outdoor sky,
 * ambient light and fog. A surface value picks its table row, the row fills a material, and a row
 * with a generator also gets a generated texture. Materials and textures live in the engine's
 * services under fixed names, so the first request builds one and later requests get the same
 * object back. The running engine must therefore exist before a material is asked for.
 */
#include "content/ArtKit.h"

#include "platform/core/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"

#include <fmt/format.h>

#include <array>
#include <optional>

namespace backlot::content::art {

namespace {

using engine::BlendMode;
using engine::Color;

struct SurfaceLook {
  const char* name;
  const char* generator;  // null: plain colour
  Color color;            // tint (white keeps the texture's own colours)
  float metresPerTile;
  float smoothness;
  float metallic;
  BlendMode blend;
  bool unlit;
  Color emission;         // black: none
  // Read only when generator is set; left empty, they reach the generator as unset.
  std::optional<Color> primary, secondary;  // the generator's colours, when not its own
};

// Alpha plays no part in the emission test, so black with alpha 1 still counts as no glow.
const Color kNone{0, 0, 0, 1};

// Rows are found by position, so their order must follow the Surface enum. An extra row fails to
// compile, but a forgotten one leaves a last entry with a null name.
const std::array<SurfaceLook, static_cast<size_t>(Surface::Count)> kLooks = {{
    {"Art_Asphalt", "asphalt", Color::White, 4.0f, 0.15f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_LinePaint", nullptr, Color{0.92f, 0.92f, 0.88f, 1}, 1.0f, 0.3f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_BayPaint", nullptr, Color{0.15f, 0.65f, 1.0f, 1}, 1.0f, 0.0f, 0.0f, BlendMode::Opaque, true, kNone, {}, {}},
    {"Art_Arrow", "arrow", Color::White, 1.0f, 0.3f, 0.0f, BlendMode::Cutout, false, kNone, {}, {}},
    {"Art_Kerb", "kerb", Color::White, 2.0f, 0.2f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_Concrete", "concrete", Color::White, 4.0f, 0.2f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_Grass", "grass", Color::White, 3.0f, 0.05f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_Pavement", "pavement", Color::White, 2.0f, 0.2f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_Metal", "metal", Color::White, 1.0f, 0.6f, 0.7f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_Glass", "glass", Color::White, 2.0f, 0.95f, 0.0f, BlendMode::Transparent, false, kNone, {}, {}},
    {"Art_Building", "windows", Color::White, 3.0f, 0.3f, 0.0f, BlendMode::Opaque, false, kNone,
     Color{0.95f, 0.85f, 0.6f, 1}, Color{0.78f, 0.74f, 0.68f, 1}},
    {"Art_Bark", "noise", Color::White, 1.0f, 0.05f, 0.0f, BlendMode::Opaque, false, kNone,
     Color{0.42f, 0.3f, 0.2f, 1}, Color{0.22f, 0.15f, 0.1f, 1}},
    {"Art_Leaves", "grass", Color::White, 2.0f, 0.1f, 0.0f, BlendMode::Opaque, false, kNone,
     Color{0.3f, 0.55f, 0.22f, 1}, Color{0.12f, 0.3f, 0.1f, 1}},
    {"Art_LampGlow", nullptr, Color{1.0f, 0.95f, 0.8f, 1}, 1.0f, 0.0f, 0.0f, BlendMode::Opaque, true, kNone, {}, {}},
    {"Art_ConeOrange", nullptr, Color{1.0f, 0.38f, 0.04f, 1}, 1.0f, 0.4f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_Reflective", nullptr, Color{0.95f, 0.95f, 0.95f, 1}, 1.0f, 0.7f, 0.0f, BlendMode::Opaque, false,
     Color{0.18f, 0.18f, 0.18f, 1}, {}, {}},
    {"Art_Rubber", nullptr, Color{0.07f, 0.07f, 0.08f, 1}, 1.0f, 0.1f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_BarrierRed", "stripes", Color::White, 1.0f, 0.4f, 0.0f, BlendMode::Opaque, false, kNone,
     Color{0.85f, 0.1f, 0.08f, 1}, Color{0.95f, 0.95f, 0.95f, 1}},
    {"Art_SignBlue", nullptr, Color{0.1f, 0.3f, 0.75f, 1}, 1.0f, 0.5f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_TailLamp", nullptr, Color{0.45f, 0.04f, 0.04f, 1}, 1.0f, 0.8f, 0.0f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_CarPaint", nullptr, Color{0.55f, 0.6f, 0.68f, 1}, 1.0f, 0.7f, 0.1f, BlendMode::Opaque, false, kNone, {}, {}},
    {"Art_Water", "noise", Color::White, 12.0f, 0.92f, 0.0f, BlendMode::Opaque, false, kNone,
     Color{0.16f, 0.36f, 0.45f, 1}, Color{0.07f, 0.2f, 0.3f, 1}},
}};

// There is no range check: Surface::Count is one past the last row and must not be passed.
const SurfaceLook& Look(Surface s) { return kLooks[static_cast<size_t>(s)]; }

// The key is the look's name, not the generator's: Art_Grass and Art_Leaves both use "grass" but
// keep separate textures in their own colours. Call it only for a look whose generator is not
// null.
std::shared_ptr<engine::Texture> KitTexture(const SurfaceLook& look) {
  auto& textures = engine::Eng().GetService<engine::Textures>();
  const std::string name = fmt::format("{}_Tex", look.name);
  if (textures.Has(name)) return textures.Get(name);
  engine::TextureParams params;
  params.primary = look.primary;
  params.secondary = look.secondary;
  auto texture = engine::TextureGenerators::Make(look.generator, params, name);
  // A failed build is not registered, so the caller gets null and the next request tries again.
  if (texture) textures.Register(texture);
  return texture;
}

}  // namespace

// Material() does not apply this scale, so whoever lays out the texture coordinates must: 10 m of
// kerb at 2 m per tile needs 5 repeats.
float MetresPerTile(Surface surface) { return Look(surface).metresPerTile; }

// Every caller shares one material per surface, so changing the returned object changes that
// surface wherever it is used.
std::shared_ptr<engine::Material> Material(Surface surface) {
  const SurfaceLook& look = Look(surface);
  auto& materials = engine::Eng().GetService<engine::Materials>();
  if (materials.Has(look.name)) return materials.Get(look.name);
  auto m = materials.GetOrCreate(look.name);
  m->SetColor(look.color);
  if (look.generator) m->SetMainTexture(KitTexture(look));
  m->SetSmoothness(look.smoothness);
  m->SetMetallic(look.metallic);
  m->SetBlend(look.blend);
  if (look.blend == BlendMode::Cutout) m->SetFloat("_Cutoff", 0.5f);
  if (look.unlit) m->SetShading(engine::Shading::Unlit);
  // Alpha is left out because kNone has alpha 1, which would switch emission on for every look.
  // Art_Reflective sums to 0.54 and passes.
  if (look.emission.r + look.emission.g + look.emission.b > 0.0f) {
    m->EnableKeyword("_EMISSION");
    m->SetColor("_EmissionColor", look.emission);
  }
  return m;
}

std::shared_ptr<engine::Material> GroundAsphalt(float size, float metresPerTile) {
  auto& materials = engine::Eng().GetService<engine::Materials>();
  const std::string name = fmt::format("Art_Ground_{}m", static_cast<int>(size));
  if (materials.Has(name)) return materials.Get(name);
  auto m = materials.GetOrCreate(name);
  m->SetColor(Color::White);
  // The same texture as the plain asphalt material; the tiling below is set on this material, not
  // on the texture.
  m->SetMainTexture(KitTexture(Look(Surface::Asphalt)));
  // A 200 m ground at 4 m per tile repeats 50 times. The 0.1 minimum keeps a zero or negative tile
  // size from dividing by zero or flipping the sign.
  const float tiles = size / std::max(metresPerTile, 0.1f);
  m->SetTextureScale(engine::Material::MainTex, {tiles, tiles});
  m->SetSmoothness(0.15f);
  // A smooth noise, mean grey, repeating once per ~25 asphalt tiles (and never in step with them).
  auto& textures = engine::Eng().GetService<engine::Textures>();
  // One detail texture serves grounds of every size, so only the first ground built generates it.
  if (!textures.Has("Art_GroundDetail")) {
    engine::TextureParams params;
    params.count = 4;
    params.primary = Color{0.78f, 0.78f, 0.78f, 1};
    params.secondary = Color{0.22f, 0.22f, 0.22f, 1};
    textures.Register(engine::TextureGenerators::Make("noise", params, "Art_GroundDetail"));
  }
  m->SetTexture("_DetailTex", textures.Get("Art_GroundDetail"));
  // 1 / 0.037 is about 27 tiles per repeat, or roughly 108 m at 4 m per tile.
  m->SetTextureScale("_DetailTex", {0.037f, 0.037f});
  return m;
}

void ApplyOutdoorLook(engine::RenderSettings& settings) {
  settings.skyTopColor = {0.27f, 0.46f, 0.8f, 1.0f};
  settings.skyHorizonColor = {0.76f, 0.84f, 0.92f, 1.0f};
  settings.skyGroundColor = {0.42f, 0.43f, 0.42f, 1.0f};
  settings.ambientColor = {0.34f, 0.36f, 0.4f, 1.0f};
  settings.fog = true;
  settings.fogMode = engine::FogMode::Linear;
  // Copied after the horizon colour is set, so distant objects fade into the same colour as the
  // sky behind them.
  settings.fogColor = settings.skyHorizonColor;
  // Linear fog is half strength midway between start and end, here at 240 m.
  settings.fogStart = 60.0f;
  settings.fogEnd = 420.0f;
}

}  // namespace backlot::content::art
