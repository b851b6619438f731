#pragma once
// Textures: RGBA8 pictures shared by name. The game's textures are procedural: a named generator
// (stripes, flames, checks, tyre treads and their normal maps, billboard pictures, road markings,
// noise...) fills the pixels the first time anything reads them, so a headless run that never
// draws never pays for them.
//
// Pixel rows run bottom to top: row 0 is v = 0, the way the GPU samples them.
#include "platform/core/Engine.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  static Color32 From(const Color& c);
  Color ToColor() const;
  friend bool operator==(const Color32&, const Color32&) = default;
};

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Point, Bilinear, Trilinear };

class Texture {
 public:
  // Writes every pixel of the texture it is given (through SetPixel or MutablePixels).
  using Fill = std::function<void(Texture&)>;

  // A texture of opaque white pixels. Sizes below 1 become 1 (logged).
  Texture(std::string name, int width, int height);
  // A texture whose pixels `fill` makes on first read.
  Texture(std::string name, int width, int height, Fill fill);

  const std::string& Name() const { return name_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // width × height × 4 bytes, RGBA, rows bottom to top. Generates the pixels on first call.
  const std::vector<uint8_t>& Pixels() const;
  std::vector<uint8_t>& MutablePixels();
  bool IsGenerated() const { return !fill_; }
  // Pixel at (x, y); coordinates wrap or clamp by `wrap`.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  // Pixel under texture coordinate uv (nearest).
  Color32 Sample(Vec2 uv) const;

  TextureWrap wrap = TextureWrap::Repeat;
  TextureFilter filter = TextureFilter::Trilinear;
  bool mipmaps = true;
  bool isNormalMap = false;  // holds tangent-space normals (x, y, z mapped to 0..255), not colours

  // Bumped by every change of the pixels; the front end re-uploads when it moves.
  uint64_t Version() const { return version_; }
  // FNV-1a over size and pixels: equal textures hash alike.
  uint64_t ContentHash() const;

 private:
  void Generate() const;
  size_t Offset(int x, int y) const;

  std::string name_;
  int width_, height_;
  mutable std::vector<uint8_t> pixels_;
  mutable Fill fill_;
  uint64_t version_ = 1;
};

// Parameters of a generator. Anything left empty takes the generator's own default.
struct TextureParams {
  int width = 0;                   // pixels; 0: the generator's default size
  int height = 0;
  std::optional<Color> primary;    // main colour (stripes, flames, dots, markings...)
  std::optional<Color> secondary;  // background colour
  int count = 0;                   // stripes, squares per side, tongues, grooves...; 0: default
  uint64_t seed = 0;               // variation of random generators; 0: derived from the name
};

namespace TextureGenerators {

// A new texture from a named generator: "white", "stripes", "checks", "flames", "tread_0".."tread_3",
// "normal_tread_0".."normal_tread_3", "billboard_<n>", "road_markings", "noise", "asphalt", "grass",
// "gradient", "bricks", "windows", "carbon", "camo", "dots", "kerb", "concrete", "pavement", "metal",
// "glass" (translucent) and "arrow" (a painted arrow on a clear ground, for cut-out). The pixels are made on first read. The
// texture is named `name`, or after the generator when `name` is empty. Null, logged, for an unknown
// generator.
std::shared_ptr<Texture> Make(std::string_view generator, const TextureParams& params = {},
                              std::string name = {});
bool Has(std::string_view generator);
// The fixed generator names ("tread_0" stands for the treads, "billboard_0" for every picture).
std::vector<std::string> Names();

}  // namespace TextureGenerators

// The textures of this run by name. A name that was never registered but is a generator name
// ("flames", "tread_2", "billboard_7") is made with the generator's defaults on first request.
class Textures : public Service {
 public:
  explicit Textures(Engine&) {}
  bool Register(std::shared_ptr<Texture> texture);
  // The texture, or null with an error line.
  std::shared_ptr<Texture> Get(std::string_view name);
  bool Has(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace engine
