#pragma once
// Materials: how a surface looks. A material is a shared asset: every renderer that uses it sees
// a change to its colour, textures or keywords at once. A renderer that wants to change only its
// own look asks for its own copies (Renderer::Materials()).
#include "platform/core/Engine.h"
#include "platform/math/Math.h"
#include "platform/render/Texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

enum class BlendMode { Opaque, Cutout, Transparent, Additive };
enum class Shading { Lit, Unlit };

// A texture in a named slot with its placement: uv' = uv * scale + offset.
struct TextureSlot {
  std::shared_ptr<Texture> texture;  // may be empty (no texture in this slot)
  Vec2 offset{0.0f, 0.0f};
  Vec2 scale{1.0f, 1.0f};
};

class Material {
 public:
  static constexpr std::string_view MainTex = "_MainTex";
  static constexpr std::string_view BumpMap = "_BumpMap";
  static constexpr std::string_view ColorName = "_Color";
  static constexpr int OpaqueQueue = 2000, CutoutQueue = 2450, TransparentQueue = 3000;

  // The shared material registered under `name`, made on the first call: the same name always
  // gives the same material.
  static std::shared_ptr<Material> Create(std::string name);

  explicit Material(std::string name);
  // An unregistered copy with everything this material has.
  std::shared_ptr<Material> Clone(std::string name) const;

  const std::string& Name() const { return name_; }

  // Main colour ("_Color") and other named colours ("_EmissionColor"...).
  Color GetColor() const { return GetColor(ColorName); }
  void SetColor(const Color& c) { SetColor(ColorName, c); }
  Color GetColor(std::string_view name) const;  // white when never set
  void SetColor(std::string_view name, const Color& c);

  // Textures by slot. Setting null leaves the slot without a texture (placement kept).
  void SetTexture(std::string_view slot, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(std::string_view slot) const;
  bool HasTexture(std::string_view slot) const { return GetTexture(slot) != nullptr; }
  void SetTextureOffset(std::string_view slot, Vec2 offset);
  Vec2 GetTextureOffset(std::string_view slot) const;
  void SetTextureScale(std::string_view slot, Vec2 scale);
  Vec2 GetTextureScale(std::string_view slot) const;
  const std::map<std::string, TextureSlot, std::less<>>& TextureSlots() const { return slots_; }
  // "_MainTex" shorthands.
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture(MainTex, std::move(t)); }
  std::shared_ptr<Texture> MainTexture() const { return GetTexture(MainTex); }
  void SetMainTextureOffset(Vec2 o) { SetTextureOffset(MainTex, o); }
  Vec2 MainTextureOffset() const { return GetTextureOffset(MainTex); }

  // Shader keywords ("_NORMALMAP", "_EMISSION").
  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::set<std::string, std::less<>>& Keywords() const { return keywords_; }

  // Named floats ("_Metallic", "_Smoothness", "_Cutoff", "_BumpScale"...).
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name, float fallback = 0.0f) const;
  bool HasFloat(std::string_view name) const;
  float Metallic() const { return GetFloat("_Metallic", 0.0f); }
  void SetMetallic(float v) { SetFloat("_Metallic", Clamp01(v)); }
  float Smoothness() const { return GetFloat("_Smoothness", 0.5f); }
  void SetSmoothness(float v) { SetFloat("_Smoothness", Clamp01(v)); }

  // Blending; setting the mode also moves the draw queue to that mode's default.
  BlendMode Blend() const { return blend_; }
  void SetBlend(BlendMode mode);
  bool IsTransparent() const { return blend_ == BlendMode::Transparent || blend_ == BlendMode::Additive; }
  // Draw order: lower first. Opaque 2000, cut-out 2450, transparent 3000.
  int RenderQueue() const { return renderQueue_; }
  void SetRenderQueue(int queue);
  Shading GetShading() const { return shading_; }
  void SetShading(Shading s);
  bool DoubleSided() const { return doubleSided_; }
  void SetDoubleSided(bool on);

  // Bumped by every change; the front end refreshes what it cached for this material.
  uint64_t Version() const { return version_; }
  // True for a renderer's own copy (made by Renderer::Materials()), false for a shared asset.
  bool IsInstance() const { return instanceOwner_ != 0; }

 private:
  friend class Renderer;
  TextureSlot& Slot(std::string_view slot);

  std::string name_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, TextureSlot, std::less<>> slots_;
  std::set<std::string, std::less<>> keywords_;
  std::map<std::string, float, std::less<>> floats_;
  BlendMode blend_ = BlendMode::Opaque;
  int renderQueue_ = OpaqueQueue;
  Shading shading_ = Shading::Lit;
  bool doubleSided_ = false;
  uint64_t version_ = 1;
  uint64_t instanceOwner_ = 0;  // the renderer a copy belongs to; 0 for shared assets
};

// The shared materials of this run by name.
class Materials : public Service {
 public:
  explicit Materials(Engine&) {}
  // The material, made on first request.
  std::shared_ptr<Material> GetOrCreate(std::string name);
  // The material, or null with an error line.
  std::shared_ptr<Material> Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  bool Register(std::shared_ptr<Material> material);
  std::vector<std::string> Names() const;

 private:
  std::unordered_map<std::string, std::shared_ptr<Material>> materials_;
};

}  // namespace engine
