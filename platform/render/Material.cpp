/*
 * Stores a surface's look under string names and hands out shared materials by name. Setters
 * create missing entries and raise version_, which lets a reader notice that its cached state is
 * stale. Getters only search, so asking for an absent name returns a default and adds nothing.
 * Materials holds one object per name, while Clone makes one that stays outside that table until
 * it is registered.
 */
#include "platform/render/Material.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::shared_ptr<Material> Material::Create(std::string name) {
  return Eng().GetService<Materials>().GetOrCreate(std::move(name));
}

Material::Material(std::string name) : name_(std::move(name)) {}

// The maps are copied but the textures in them are shared pointers, so both materials show the
// same texture objects. The owner is reset, so even a copy of a renderer's own instance starts as
// a shared asset. The version restarts at 1 and says nothing about the source's version.
std::shared_ptr<Material> Material::Clone(std::string name) const {
  auto copy = std::make_shared<Material>(*this);
  copy->name_ = std::move(name);
  copy->instanceOwner_ = 0;
  copy->version_ = 1;
  return copy;
}

Color Material::GetColor(std::string_view name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? Color::White : it->second;
}

void Material::SetColor(std::string_view name, const Color& c) {
  colors_[std::string(name)] = c;
  ++version_;
}

// Finds or adds the slot with default placement. It does not raise version_; the calling setter
// must do that.
TextureSlot& Material::Slot(std::string_view slot) {
  auto it = slots_.find(slot);
  if (it == slots_.end()) it = slots_.emplace(std::string(slot), TextureSlot{}).first;
  return it->second;
}

void Material::SetTexture(std::string_view slot, std::shared_ptr<Texture> texture) {
  Slot(slot).texture = std::move(texture);
  ++version_;
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view slot) const {
  auto it = slots_.find(slot);
  return it == slots_.end() ? nullptr : it->second.texture;
}

void Material::SetTextureOffset(std::string_view slot, Vec2 offset) {
  // A NaN or infinity here would spread to every texture coordinate computed from it. The test
  // comes before Slot, so a rejected call neither adds a slot nor changes the version.
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
    log::Error("Material '{}': texture offset of '{}' must be finite", name_, slot);
    return;
  }
  Slot(slot).offset = offset;
  ++version_;
}

Vec2 Material::GetTextureOffset(std::string_view slot) const {
  auto it = slots_.find(slot);
  return it == slots_.end() ? Vec2(0.0f) : it->second.offset;
}

void Material::SetTextureScale(std::string_view slot, Vec2 scale) {
  if (!std::isfinite(scale.x) || !std::isfinite(scale.y)) {
    log::Error("Material '{}': texture scale of '{}' must be finite", name_, slot);
    return;
  }
  Slot(slot).scale = scale;
  ++version_;
}

Vec2 Material::GetTextureScale(std::string_view slot) const {
  auto it = slots_.find(slot);
  return it == slots_.end() ? Vec2(1.0f) : it->second.scale;
}

void Material::EnableKeyword(std::string_view keyword) {
  // emplace reports whether the keyword was new, so enabling it twice raises the version once.
  if (keywords_.emplace(keyword).second) ++version_;
}

void Material::DisableKeyword(std::string_view keyword) {
  auto it = keywords_.find(keyword);
  if (it == keywords_.end()) return;
  keywords_.erase(it);
  ++version_;
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }

void Material::SetFloat(std::string_view name, float value) {
  floats_[std::string(name)] = value;
  ++version_;
}

float Material::GetFloat(std::string_view name, float fallback) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? fallback : it->second;
}

bool Material::HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

// Overwrites any queue set earlier, so call SetRenderQueue after this: a queue of 3100 followed by
// SetBlend(Transparent) ends at 3000.
void Material::SetBlend(BlendMode mode) {
  blend_ = mode;
  switch (mode) {
    case BlendMode::Opaque: renderQueue_ = OpaqueQueue; break;
    case BlendMode::Cutout: renderQueue_ = CutoutQueue; break;
    case BlendMode::Transparent:
    case BlendMode::Additive: renderQueue_ = TransparentQueue; break;
  }
  ++version_;
}

void Material::SetRenderQueue(int queue) {
  renderQueue_ = std::clamp(queue, 0, 5000);
  ++version_;
}

void Material::SetShading(Shading s) {
  shading_ = s;
  ++version_;
}

void Material::SetDoubleSided(bool on) {
  doubleSided_ = on;
  ++version_;
}

// --- Materials ------------------------------------------------------------------------------------

std::shared_ptr<Material> Materials::GetOrCreate(std::string name) {
  auto it = materials_.find(name);
  if (it != materials_.end()) return it->second;
  // The name is copied here because the next line moves it into the map as the key.
  auto material = std::make_shared<Material>(name);
  materials_.emplace(std::move(name), material);
  return material;
}

std::shared_ptr<Material> Materials::Get(std::string_view name) const {
  auto it = materials_.find(std::string(name));
  if (it == materials_.end()) {
    log::Error("Materials: no material named '{}'", name);
    return nullptr;
  }
  return it->second;
}

bool Materials::Has(std::string_view name) const { return materials_.count(std::string(name)) > 0; }

bool Materials::Register(std::shared_ptr<Material> material) {
  if (!material) {
    log::Error("Materials: refused to register an empty material");
    return false;
  }
  // Replaces a material already held under this name. Code that still holds the old pointer keeps
  // the old material.
  materials_[material->Name()] = std::move(material);
  return true;
}

std::vector<std::string> Materials::Names() const {
  std::vector<std::string> out;
  for (auto& [name, m] : materials_) out.push_back(name);
  // The hash map has no useful order; sorting gives the same list on every run.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine
