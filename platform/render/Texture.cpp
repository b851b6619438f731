/*
 * Builds RGBA8 pictures on the CPU and hands them out by name. A generator name is looked up in
 * two tables, the row's defaults are merged with the caller's parameters, and the result is
 * captured in a fill closure inside a new texture, with no pixel computed yet. The first access to
 * the pixels runs that closure once; it evaluates a colour at pixel centres and stores it as
 * bytes. Variation comes from hashing cell coordinates with a seed, so no random state is kept
 * between calls. The registry at the end stores what it makes, so later requests for a name share
 * one object.
 */
#include "platform/render/Texture.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace engine {

// Scales each channel to 0..255 with rounding: 0.5 gives 127.5, which lround takes to 128. The
// finite test comes first because clamp passes NaN through and lround has no defined value for it;
// infinities therefore also become 0, not 255.
Color32 Color32::From(const Color& c) {
  auto q = [](float v) {
    if (!std::isfinite(v)) return uint8_t{0};
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return Color32{q(c.r), q(c.g), q(c.b), q(c.a)};
}

Color Color32::ToColor() const { return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

namespace {

// Keeps both sides at 1 or more, which WrapIndex and the generators rely on when they divide by a
// size. The constructors set name_ before calling this, so the log line can name the texture.
int SafeSize(int v, const std::string& name) {
  if (v >= 1) return v;
  log::Error("Texture '{}': size {} is not positive; using 1", name, v);
  return 1;
}

// Returns an index in 0..n-1 for any i. The % operator keeps the sign of i, hence the correction:
// with n = 4, i = -1 gives 3 under Repeat and 0 under Clamp, and i = 5 gives 1 and 3.
int WrapIndex(int i, int n, TextureWrap wrap) {
  if (wrap == TextureWrap::Clamp) return std::clamp(i, 0, n - 1);
  const int m = i % n;
  return m < 0 ? m + n : m;
}

}  // namespace

Texture::Texture(std::string name, int width, int height) : name_(std::move(name)) {
  width_ = SafeSize(width, name_);
  height_ = SafeSize(height, name_);
  // The cast makes the whole product size_t, so a large texture does not overflow int.
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
}

Texture::Texture(std::string name, int width, int height, Fill fill)
    : name_(std::move(name)), fill_(std::move(fill)) {
  width_ = SafeSize(width, name_);
  height_ = SafeSize(height, name_);
  // With a fill the vector stays empty until Generate; an empty fill behaves like the plain
  // constructor and is white at once.
  if (!fill_) pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
}

// Runs the pending fill at most once; every accessor that touches pixels_ goes through here first.
void Texture::Generate() const {
  if (!fill_) return;
  Fill fill = std::move(fill_);
  // Must be cleared before the fill runs: the fill writes through SetPixel or MutablePixels, which
  // call Generate again, and an empty fill_ is what stops that recursion. The move alone does not
  // guarantee an empty function.
  fill_ = nullptr;
  pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 255);
  // Generation fills an object that was created non-const; the pixels are its lazy cache.
  fill(const_cast<Texture&>(*this));
}

const std::vector<uint8_t>& Texture::Pixels() const {
  Generate();
  return pixels_;
}

// The version moves when the reference is handed out, not when bytes are written, so ask again for
// each batch of edits instead of keeping the reference. A table generator calls this once while
// filling, so the first read of such a texture takes the version from 1 to 2.
std::vector<uint8_t>& Texture::MutablePixels() {
  Generate();
  ++version_;
  return pixels_;
}

// Byte index of the red channel, after wrapping both coordinates. For width 4, pixel (1, 2) is at
// (2 * 4 + 1) * 4 = 36.
size_t Texture::Offset(int x, int y) const {
  return (static_cast<size_t>(WrapIndex(y, height_, wrap)) * width_ + WrapIndex(x, width_, wrap)) * 4;
}

Color32 Texture::GetPixel(int x, int y) const {
  const auto& p = Pixels();
  const size_t o = Offset(x, y);
  return Color32{p[o], p[o + 1], p[o + 2], p[o + 3]};
}

// Bumps the version once per pixel; for bulk edits MutablePixels bumps it once for the batch.
void Texture::SetPixel(int x, int y, Color32 c) {
  Generate();
  const size_t o = Offset(x, y);
  pixels_[o] = c.r;
  pixels_[o + 1] = c.g;
  pixels_[o + 2] = c.b;
  pixels_[o + 3] = c.a;
  ++version_;
}

// Uses floor because a plain cast rounds towards zero: with width 4, u = -0.1 scales to -0.4 and
// must become -1, which Repeat wraps to column 3. At u = 1 the index is 4, giving column 0 under
// Repeat and 3 under Clamp.
Color32 Texture::Sample(Vec2 uv) const {
  return GetPixel(static_cast<int>(std::floor(uv.x * width_)), static_cast<int>(std::floor(uv.y * height_)));
}

// Forces generation and walks every byte. The size is mixed in first, low byte first, so 2x8 and
// 4x4 pictures with the same bytes are fed in differently. Name, wrap and filter do not take part.
uint64_t Texture::ContentHash() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (int shift = 0; shift < 32; shift += 8) mix((static_cast<uint32_t>(width_) >> shift) & 0xff);
  for (int shift = 0; shift < 32; shift += 8) mix((static_cast<uint32_t>(height_) >> shift) & 0xff);
  for (uint8_t b : Pixels()) mix(b);
  return h;
}

// --- generators ----------------------------------------------------------------------------------

namespace {

// Stateless mixer that turns neighbouring inputs into unrelated outputs. It relies on unsigned
// wrap-around, and each step is reversible, so distinct inputs stay distinct.
uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Reads bytes as unsigned so that characters above 127 hash alike whether or not char is signed.
uint64_t NameSeed(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Gives a repeatable value in [0, 1) for a lattice cell. Going through uint32_t stops a negative y
// from spreading sign bits into the half that holds x. The top 24 bits fit a float exactly, so the
// largest result is 16777215 / 16777216 and never rounds up to 1.
float Hash01(int x, int y, uint64_t seed) {
  const uint64_t k = SplitMix(seed ^ SplitMix((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) |
                                              static_cast<uint32_t>(y)));
  return static_cast<float>(k >> 40) / static_cast<float>(1ull << 24);
}

float Fract(float v) { return v - std::floor(v); }
// Non-negative remainder, for positive n: Mod(-1, 8) is 7.
int Mod(int a, int n) { return ((a % n) + n) % n; }

// Smooth value noise that tiles with `period` cells across [0, 1).
float ValueNoise(float u, float v, int period, uint64_t seed) {
  const float x = u * period, y = v * period;
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = x - ix, fy = y - iy;
  // The 3t² - 2t³ curve has zero slope at both ends, so cells join without visible creases.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  // Wrapping the corner indices is what makes the noise tile. With period 4, u = 0.99 lies in cell
  // 3 and its right-hand corner, 4, becomes corner 0, the one that u = 0 starts from.
  auto h = [&](int dx, int dy) { return Hash01(Mod(ix + dx, period), Mod(iy + dy, period), seed); };
  const float a = h(0, 0) + (h(1, 0) - h(0, 0)) * sx;
  const float b = h(0, 1) + (h(1, 1) - h(0, 1)) * sx;
  return a + (b - a) * sy;
}

// Sums octaves that each double the cell count and halve the weight. Dividing by the total weight,
// 0.9375 for four octaves, brings the result back to 0..1, so octaves must be at least 1. The
// doubled periods stay whole numbers, so the sum still tiles, and the seed step gives each octave
// its own lattice.
float Fbm(float u, float v, int period, uint64_t seed, int octaves = 4) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(u, v, period << o, seed + static_cast<uint64_t>(o) * 7919);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

Color Mix(const Color& a, const Color& b, float t) { return Lerp(a, b, t); }

// Hue wraps at 1, so callers may add offsets freely. The scaled hue picks one of six sectors and f
// is the position inside it: h = 0.5 gives sector 3 with f = 0, so q equals v and the result is
// {p, v, v}, a cyan.
Color Hsv(float h, float s, float v) {
  h = Fract(h) * 6.0f;
  const int i = static_cast<int>(h);
  const float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

// Settings after defaults are applied. The fill closure holds a copy, so nothing here may refer to
// the caller's data. Fills read the size from the texture itself, not from width and height.
struct PatternParams {
  int width, height, count;
  Color primary, secondary;
  uint64_t seed;
};

// Calls fn(u, v) at every pixel centre and stores the colour.
template <typename Fn>
void PerPixel(Texture& t, Fn fn) {
  // Writing through the vector costs one version bump instead of one per pixel. When this runs
  // inside a fill, fill_ is already empty and the vector already has its full size.
  auto& px = t.MutablePixels();
  const int w = t.Width(), h = t.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The half-pixel offset samples centres: a width of 4 gives u = 0.125, 0.375, 0.625 and
      // 0.875, so patterns are not evaluated exactly on the 0 and 1 borders.
      const Color32 c = Color32::From(fn((x + 0.5f) / w, (y + 0.5f) / h));
      const size_t o = (static_cast<size_t>(y) * w + x) * 4;
      px[o] = c.r;
      px[o + 1] = c.g;
      px[o + 2] = c.b;
      px[o + 3] = c.a;
    }
}

// Tread height: 1 on the rubber, 0 in a groove. u runs across the tyre, v around it.
float TreadHeight(int pattern, int count, float u, float v) {
  const float groove = 0.14f;
  switch (pattern) {
    case 0: {  // four straight circumferential grooves
      // d is the distance from the middle of one of five strips, so a groove lies where strips
      // meet, at u = 0.2, 0.4, 0.6 and 0.8, with half a groove at each outer edge.
      const float d = std::abs(Fract(u * 5.0f) - 0.5f);
      return (d > 0.5f - groove * 0.6f) ? 0.0f : 1.0f;
    }
    case 1: {  // zig-zag rib down the middle plus two straight shoulder grooves
      // A triangle wave: the rib centre swings from 0.68 at the start of a repeat to 0.32 half-way
      // and back. Since count is whole, the pattern meets itself where v wraps.
      const float zig = 0.5f + 0.18f * (std::abs(Fract(v * count) * 2.0f - 1.0f) * 2.0f - 1.0f);
      if (std::abs(u - zig) < groove * 0.5f) return 0.0f;
      if (std::abs(u - 0.12f) < 0.03f || std::abs(u - 0.88f) < 0.03f) return 0.0f;
      return 1.0f;
    }
    case 2: {  // directional chevrons
      // The phase grows with distance from the centre line, equally on both sides, which bends
      // each groove into a V. A groove takes 0.21 of a repeat.
      const float c = Fract(v * count + std::abs(u - 0.5f) * 1.6f);
      return c < groove * 1.5f ? 0.0f : 1.0f;
    }
    default: {  // staggered blocks
      const int column = static_cast<int>(std::floor(u * 4.0f));
      const float across = Fract(u * 4.0f);
      // Odd columns are shifted by half a block so that the cross grooves do not line up.
      const float along = Fract(v * count + (column % 2) * 0.5f);
      return (across < groove || along < groove * 1.3f) ? 0.0f : 1.0f;
    }
  }
}

void FillTread(Texture& t, int pattern, const PatternParams& s) {
  PerPixel(t, [&](float u, float v) {
    const float h = TreadHeight(pattern, s.count, u, v);
    const float grain = 0.9f + 0.1f * ValueNoise(u, v, 32, s.seed);
    Color c = Mix(s.secondary, s.primary, h);
    return Color{c.r * grain, c.g * grain, c.b * grain, 1.0f};
  });
}

// Derives normals from the same height function as FillTread, so the two agree when pattern number
// and count agree; the seed is not read here. Slopes are central differences. Flat rubber gives
// (0, 0, 1), stored as 128, 128, 255; a step up towards larger x gives dx = 0.5, a normal leaning
// to -x, stored as 37, 128, 218.
void FillTreadNormal(Texture& t, int pattern, const PatternParams& s) {
  const int w = t.Width(), h = t.Height();
  auto height = [&](int x, int y) {
    // Neighbours beyond an edge come from the opposite edge, so the normal map has no seam when
    // repeated.
    return TreadHeight(pattern, s.count, (Mod(x, w) + 0.5f) / w, (Mod(y, h) + 0.5f) / h);
  };
  const float strength = 2.0f;
  auto& px = t.MutablePixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = (height(x + 1, y) - height(x - 1, y)) * 0.5f;
      const float dy = (height(x, y + 1) - height(x, y - 1)) * 0.5f;
      const Vec3 n = Normalized(Vec3(-dx * strength, -dy * strength, 1.0f));
      const Color32 c = Color32::From(Color{n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f, 1.0f});
      const size_t o = (static_cast<size_t>(y) * w + x) * 4;
      px[o] = c.r;
      px[o + 1] = c.g;
      px[o + 2] = c.b;
      px[o + 3] = c.a;
    }
}

void FillFlames(Texture& t, const PatternParams& s) {
  // Tongues lick from u = 0 towards u = 1; hot yellow near the root, the flame colour at the tips.
  const Color core{1.0f, 0.92f, 0.35f, 1.0f};
  PerPixel(t, [&](float u, float v) {
    const float lane = v * s.count;
    const int i = static_cast<int>(std::floor(lane));
    const float across = std::abs(Fract(lane) - 0.5f) * 2.0f;  // 0 mid-tongue, 1 between tongues
    // Hashing the lane number keeps the length constant across a tongue and different between
    // tongues, from 0.45 up to 0.9.
    const float length = 0.45f + 0.45f * Hash01(i, 0, s.seed);
    const float wobble = 0.08f * (Fbm(u, v, 4, s.seed) - 0.5f);
    // The power below 1 keeps tongues broad and rounds their tips: with length 0.6, half-way to
    // the side the reach is still about 0.40 before wobble. The max keeps pow away from a negative
    // base, which would give NaN.
    const float reach = length * std::pow(std::max(0.0f, 1.0f - across), 0.6f) + wobble;
    if (u > reach) return s.secondary;
    // The floor of 0.01 avoids dividing by almost nothing between tongues.
    const float heat = std::clamp(u / std::max(reach, 0.01f), 0.0f, 1.0f);
    return Mix(core, s.primary, std::pow(heat, 0.7f));
  });
}

void FillBillboard(Texture& t, int n, const PatternParams& s) {
  const uint64_t seed = SplitMix(static_cast<uint64_t>(n) + s.seed);
  // Each layout value has its own index k instead of coming from a running sequence, so adding or
  // removing one leaves the others unchanged.
  auto r = [&](int k) { return Hash01(n, k, seed); };
  const float hue = r(1);
  const Color top = Hsv(hue, 0.65f, 0.95f), bottom = Hsv(hue + 0.08f, 0.8f, 0.45f);
  const Color accent = Hsv(hue + 0.5f, 0.75f, 1.0f);
  const Color stripe = Hsv(hue + 0.25f, 0.5f, 1.0f);
  const float cx = 0.2f + 0.2f * r(2), cy = 0.35f + 0.3f * r(3), radius = 0.18f + 0.12f * r(4);
  // r(5) is below 1, so the result is 2, 3 or 4.
  const int stripes = 2 + static_cast<int>(r(5) * 3);
  // Horizontal distances are scaled by this so that the disc is round in pixels when the picture
  // is not square.
  const float aspect = static_cast<float>(t.Width()) / static_cast<float>(t.Height());
  const float borderU = 6.0f / t.Width(), borderV = 6.0f / t.Height();
  PerPixel(t, [&](float u, float v) {
    // Painted in layers: the frame returns at once, then the gradient, disc, stripes and slogan
    // strip follow, later ones covering earlier ones. Reordering these lines changes the picture.
    if (u < borderU || u > 1 - borderU || v < borderV || v > 1 - borderV) return Color::White;
    Color c = Mix(bottom, top, v);
    const float du = (u - cx) * aspect, dv = v - cy;
    if (du * du + dv * dv < radius * radius) c = accent;
    if (u > 0.55f && Fract((u + v * 0.5f) * stripes * 2.0f) < 0.35f) c = Mix(c, stripe, 0.8f);
    if (u > 0.55f && u < 0.95f && v > 0.12f && v < 0.26f) c = Color::White;  // the slogan strip
    return c;
  });
}

struct Generator {
  const char* name;
  int width, height, count;
  Color primary, secondary;
  void (*fill)(Texture&, const PatternParams&);
};

// Make, Has and Names all walk this table, so a new row is enough to add a generator. Fills are
// plain function pointers, so the lambdas must not capture. What count means is up to each row,
// and defaults must be positive because MakeSpec falls back to them.
const Generator kGenerators[] = {
    {"white", 4, 4, 1, Color::White, Color::White, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float, float) { return s.primary; });
     }},
    {"stripes", 256, 256, 6, Color::White, Color{0.8f, 0.1f, 0.1f, 1}, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float) {
         // An even count keeps the colours alternating across the wrap; an odd one puts two
         // primary stripes side by side there.
         return static_cast<int>(std::floor(u * s.count)) % 2 == 0 ? s.primary : s.secondary;
       });
     }},
    {"checks", 256, 256, 8, Color::White, Color::Black, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const int cell = static_cast<int>(std::floor(u * s.count)) + static_cast<int>(std::floor(v * s.count));
         return cell % 2 == 0 ? s.primary : s.secondary;
       });
     }},
    {"flames", 512, 256, 6, Color{1.0f, 0.35f, 0.05f, 1}, Color{0.05f, 0.05f, 0.08f, 1}, FillFlames},
    {"road_markings", 256, 256, 2, Color::White, Color{0.22f, 0.22f, 0.23f, 1}, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const bool edge = (u > 0.05f && u < 0.08f) || (u > 0.92f && u < 0.95f);
         // Half of each repeat is painted: with count 2, dashes cover v from 0 to 0.25 and from
         // 0.5 to 0.75.
         const bool centre = std::abs(u - 0.5f) < 0.015f && Fract(v * s.count) < 0.5f;
         const float grain = 0.85f + 0.3f * Fbm(u, v, 16, s.seed);
         const Color base{s.secondary.r * grain, s.secondary.g * grain, s.secondary.b * grain, 1};
         return (edge || centre) ? Mix(base, s.primary, 0.9f) : base;
       });
     }},
    {"noise", 256, 256, 8, Color::White, Color::Black, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) { return Mix(s.secondary, s.primary, Fbm(u, v, s.count, s.seed)); });
     }},
    {"asphalt", 256, 256, 32, Color{0.3f, 0.3f, 0.31f, 1}, Color{0.18f, 0.18f, 0.19f, 1},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const float n = Fbm(u, v, s.count, s.seed, 3);
         // Multiplying u and v by the size recovers the pixel's own column and row, so each speck
         // is a single pixel; about 3 in 100 pass the 0.97 threshold.
         const float speck = Hash01(static_cast<int>(u * t.Width()), static_cast<int>(v * t.Height()), s.seed);
         return Mix(s.secondary, s.primary, std::clamp(n * 0.8f + (speck > 0.97f ? 0.5f : 0.0f), 0.0f, 1.0f));
       });
     }},
    {"grass", 256, 256, 16, Color{0.35f, 0.6f, 0.2f, 1}, Color{0.15f, 0.35f, 0.1f, 1}, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) { return Mix(s.secondary, s.primary, Fbm(u, v, s.count, s.seed)); });
     }},
    {"gradient", 4, 256, 1, Color{0.45f, 0.65f, 0.95f, 1}, Color{0.85f, 0.9f, 1.0f, 1}, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float, float v) { return Mix(s.secondary, s.primary, v); });
     }},
    {"bricks", 256, 256, 8, Color{0.6f, 0.25f, 0.18f, 1}, Color{0.75f, 0.72f, 0.68f, 1},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const float row = v * s.count;
         const int r = static_cast<int>(std::floor(row));
         // There are count rows but half as many bricks in a row, with odd rows shifted by half a
         // brick.
         const float along = Fract(u * s.count * 0.5f + (r % 2) * 0.5f);
         // A brick is twice as long as its row is high, so 0.06 along and 0.12 up make equal
         // joints: with count 8 both are 0.015 of the texture.
         if (Fract(row) < 0.12f || along < 0.06f) return s.secondary;
         // Uses the same expression as along before its Fract, so the shade changes exactly where
         // a new brick begins.
         const float tint = 0.85f + 0.3f * Hash01(static_cast<int>(std::floor(u * s.count * 0.5f + (r % 2) * 0.5f)), r, s.seed);
         return Color{s.primary.r * tint, s.primary.g * tint, s.primary.b * tint, 1};
       });
     }},
    {"windows", 256, 256, 4, Color{1.0f, 0.85f, 0.5f, 1}, Color{0.55f, 0.55f, 0.6f, 1},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const float fx = Fract(u * s.count), fy = Fract(v * s.count);
         if (fx < 0.2f || fx > 0.8f || fy < 0.25f || fy > 0.85f) return s.secondary;
         // Hashed per window, so a whole pane is lit or dark; about four in ten are lit.
         const bool lit = Hash01(static_cast<int>(u * s.count), static_cast<int>(v * s.count), s.seed) > 0.6f;
         return lit ? s.primary : Color{0.12f, 0.16f, 0.22f, 1};
       });
     }},
    {"carbon", 128, 128, 16, Color{0.25f, 0.25f, 0.27f, 1}, Color{0.06f, 0.06f, 0.07f, 1},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const int cx = static_cast<int>(std::floor(u * s.count)), cy = static_cast<int>(std::floor(v * s.count));
         // Neighbouring cells run their threads in different directions, and the sine below makes
         // each thread bright in the middle and dark at its sides.
         const bool warp = (cx + cy) % 2 == 0;
         const float f = warp ? Fract(u * s.count) : Fract(v * s.count);
         return Mix(s.secondary, s.primary, std::sin(f * Pi));
       });
     }},
    {"camo", 256, 256, 6, Color{0.35f, 0.4f, 0.25f, 1}, Color{0.2f, 0.22f, 0.15f, 1}, [](Texture& t, const PatternParams& s) {
       const Color third{0.5f, 0.45f, 0.32f, 1};
       PerPixel(t, [&](float u, float v) {
         const float n = Fbm(u, v, s.count, s.seed, 3);
         // Cuts one smooth noise field at two levels, so the primary colour takes the band between
         // the other two.
         return n < 0.42f ? s.secondary : (n < 0.58f ? s.primary : third);
       });
     }},
    // Kerb stones: blocks `count` to the side with dark joints, each a slightly different shade.
    {"kerb", 256, 64, 4, Color{0.72f, 0.71f, 0.68f, 1}, Color{0.32f, 0.32f, 0.31f, 1},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const int block = static_cast<int>(std::floor(u * s.count));
         const float across = Fract(u * s.count);
         if (std::min(across, 1.0f - across) < 0.015f || v < 0.06f) return s.secondary;
         // The hash shades a whole block and the noise varies inside it; together they stay within
         // 0.84 to 1.11.
         const float tint = 0.9f + 0.15f * Hash01(block, 0, s.seed) + 0.12f * (Fbm(u, v, 16, s.seed, 2) - 0.5f);
         return Color{s.primary.r * tint, s.primary.g * tint, s.primary.b * tint, 1};
       });
     }},
    // Cast concrete: soft blotches, fine pores and the joints of `count` slabs a side.
    {"concrete", 256, 256, 2, Color{0.66f, 0.65f, 0.62f, 1}, Color{0.5f, 0.5f, 0.48f, 1},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const float fu = Fract(u * s.count), fv = Fract(v * s.count);
         // Measured in slab units, so scaling by count keeps the joint 0.003 of the texture on
         // each side whatever the number of slabs.
         const float joint = 0.003f * s.count;  // half a joint on either side of a slab's edge
         if (std::min(fu, 1.0f - fu) < joint || std::min(fv, 1.0f - fv) < joint) return Mix(s.secondary, Color::Black, 0.3f);
         const float n = Fbm(u, v, 8, s.seed, 4);
         const float pore = Hash01(static_cast<int>(u * t.Width()), static_cast<int>(v * t.Height()), s.seed) > 0.985f ? 0.25f : 0.0f;
         return Mix(s.secondary, s.primary, std::clamp(n * 1.2f - pore, 0.0f, 1.0f));
       });
     }},
    // Pavement: square tiles, `count` a side, with joints and a shade per tile.
    {"pavement", 256, 256, 4, Color{0.62f, 0.6f, 0.56f, 1}, Color{0.36f, 0.35f, 0.33f, 1},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const float fu = Fract(u * s.count), fv = Fract(v * s.count);
         // Here the joint is a share of the tile, so it narrows as count grows: with count 4 it is
         // 0.005 of the texture on each side.
         if (std::min(fu, 1.0f - fu) < 0.02f || std::min(fv, 1.0f - fv) < 0.02f) return s.secondary;
         const int cx = static_cast<int>(std::floor(u * s.count)), cy = static_cast<int>(std::floor(v * s.count));
         const float tint = 0.88f + 0.2f * Hash01(cx, cy, s.seed) + 0.1f * (Fbm(u, v, 32, s.seed, 2) - 0.5f);
         return Color{s.primary.r * tint, s.primary.g * tint, s.primary.b * tint, 1};
       });
     }},
    // Brushed metal: fine streaks along u.
    {"metal", 128, 128, 64, Color{0.78f, 0.8f, 0.82f, 1}, Color{0.58f, 0.6f, 0.63f, 1},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         // Squeezing u by 16 stretches the noise along u: at count 64 the first layer has 4 cells
         // across u and 64 across v. The weights add up to 1, so the mix stays in range.
         const float streak = ValueNoise(u * 0.0625f, v, s.count, s.seed) * 0.7f + 0.3f * ValueNoise(u, v, s.count * 2, s.seed + 1);
         return Mix(s.secondary, s.primary, streak);
       });
     }},
    // Glass: a dark tint with a pale diagonal reflection band, translucent.
    {"glass", 128, 128, 1, Color{0.75f, 0.85f, 0.95f, 0.85f}, Color{0.1f, 0.14f, 0.2f, 0.7f},
     [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const float d = Fract((u + v) * 0.5f * s.count);
         // Two bands that do not overlap: a wide one centred at 0.35 with half-width 1/9, and a
         // narrow one at 0.55 with half-width 0.04. The mix therefore peaks at 0.6 and never
         // reaches the full primary colour.
         const float band = std::clamp(1.0f - std::abs(d - 0.35f) * 9.0f, 0.0f, 1.0f) * 0.6f +
                            std::clamp(1.0f - std::abs(d - 0.55f) * 25.0f, 0.0f, 1.0f) * 0.4f;
         return Mix(s.secondary, s.primary, band);
       });
     }},
    // A painted arrow pointing to +v on a clear ground (cut-out), for lane and bay arrows.
    {"arrow", 64, 128, 1, Color{0.95f, 0.95f, 0.92f, 1}, Color{0, 0, 0, 0}, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const float x = std::abs(u - 0.5f);
         const bool shaft = v > 0.08f && v < 0.62f && x < 0.12f;
         // The half-width shrinks linearly from 0.42 at v = 0.62 to 0 at v = 0.95; half-way, at
         // 0.785, it is 0.21.
         const bool head = v >= 0.62f && v < 0.95f && x < 0.42f * (0.95f - v) / 0.33f;
         return shaft || head ? s.primary : s.secondary;
       });
     }},
    {"dots", 256, 256, 6, Color::White, Color::Black, [](Texture& t, const PatternParams& s) {
       PerPixel(t, [&](float u, float v) {
         const float dx = Fract(u * s.count) - 0.5f, dy = Fract(v * s.count) - 0.5f;
         // 0.09 is 0.3 squared, so a dot's radius is 0.3 of its cell and dots do not touch.
         return dx * dx + dy * dy < 0.09f ? s.primary : s.secondary;
       });
     }},
};

// Generators with a number after the name: the treads, their normal maps and the billboards.
struct NumberedGenerator {
  const char* prefix;
  int maxNumber;  // -1: any
  int width, height, count;
  Color primary, secondary;
  void (*fill)(Texture&, int, const PatternParams&);
};

// Prefixes are compared from the start of the name, so "normal_tread_0" does not match "tread_".
// No prefix here may begin another, since Make stops at the first one that fits.
const NumberedGenerator kNumbered[] = {
    {"normal_tread_", 3, 128, 512, 24, Color::White, Color::Black, FillTreadNormal},
    {"tread_", 3, 128, 512, 24, Color{0.16f, 0.16f, 0.17f, 1}, Color{0.04f, 0.04f, 0.04f, 1}, FillTread},
    {"billboard_", -1, 512, 256, 1, Color::White, Color::Black, FillBillboard},
};

// Accepts a name's suffix only if all of it is a non-negative int: "12" passes, while an empty
// text, "3x", "-1" and a number too large for int fail. After a failure out may have changed.
bool ParseNumber(std::string_view text, int& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && out >= 0;
}

template <typename G>
PatternParams MakeSpec(const G& g, const TextureParams& p, std::string_view generator) {
  PatternParams s;
  s.width = p.width > 0 ? p.width : g.width;
  s.height = p.height > 0 ? p.height : g.height;
  // Zero and negative values both mean the default.
  s.count = p.count > 0 ? p.count : g.count;
  s.primary = p.primary.value_or(g.primary);
  s.secondary = p.secondary.value_or(g.secondary);
  // Seeding from the name gives each generator its own variation that is the same in every run.
  s.seed = p.seed != 0 ? p.seed : NameSeed(generator);
  return s;
}

}  // namespace

namespace TextureGenerators {

std::shared_ptr<Texture> Make(std::string_view generator, const TextureParams& params, std::string name) {
  if (name.empty()) name = std::string(generator);
  for (const auto& g : kGenerators) {
    if (generator != g.name) continue;
    const PatternParams s = MakeSpec(g, params, generator);
    auto fill = g.fill;
    // Captures the settings and the function pointer by value, because generator and params may be
    // gone when the pixels are first read.
    return std::make_shared<Texture>(std::move(name), s.width, s.height, [s, fill](Texture& t) { fill(t, s); });
  }
  for (const auto& g : kNumbered) {
    const std::string_view prefix = g.prefix;
    if (generator.substr(0, prefix.size()) != prefix) continue;
    int n = 0;
    // Leaves the loop for the error line below, so "tread_9" is reported as unknown.
    if (!ParseNumber(generator.substr(prefix.size()), n) || (g.maxNumber >= 0 && n > g.maxNumber)) break;
    // Treads and their normal maps share a seed, so a normal map matches its tread.
    const PatternParams s = MakeSpec(g, params, prefix == "billboard_" ? generator : std::string_view("tread"));
    auto fill = g.fill;
    auto texture =
        std::make_shared<Texture>(std::move(name), s.width, s.height, [s, fill, n](Texture& t) { fill(t, n, s); });
    texture->isNormalMap = prefix == "normal_tread_";
    return texture;
  }
  log::Error("TextureGenerators: no generator named '{}'", generator);
  return nullptr;
}

// Must accept exactly the names Make accepts: Textures::Get uses the result of Make without a null
// test once this returns true.
bool Has(std::string_view generator) {
  for (const auto& g : kGenerators)
    if (generator == g.name) return true;
  for (const auto& g : kNumbered) {
    const std::string_view prefix = g.prefix;
    int n = 0;
    if (generator.substr(0, prefix.size()) == prefix && ParseNumber(generator.substr(prefix.size()), n))
      return g.maxNumber < 0 || n <= g.maxNumber;
  }
  return false;
}

std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (const auto& g : kGenerators) out.emplace_back(g.name);
  for (const auto& g : kNumbered) out.push_back(std::string(g.prefix) + "0");
  return out;
}

}  // namespace TextureGenerators

bool Textures::Register(std::shared_ptr<Texture> texture) {
  if (!texture) {
    log::Error("Textures: refused to register an empty texture");
    return false;
  }
  // A texture already registered under this name is replaced; holders of the old pointer keep the
  // old picture. Reading the name here is fine because std::move only casts, and the pointer is
  // emptied inside the assignment.
  textures_[texture->Name()] = std::move(texture);
  return true;
}

// Stored textures come first, so a registered one hides the generator of the same name. A
// generated texture is stored under the requested name, because Make falls back to it; unknown
// names are not remembered and log again on each request.
std::shared_ptr<Texture> Textures::Get(std::string_view name) {
  auto it = textures_.find(std::string(name));
  if (it != textures_.end()) return it->second;
  if (!TextureGenerators::Has(name)) {
    log::Error("Textures: no texture named '{}'", name);
    return nullptr;
  }
  auto texture = TextureGenerators::Make(name);
  textures_.emplace(texture->Name(), texture);
  return texture;
}

// True also for generator names not yet requested; asking creates nothing.
bool Textures::Has(std::string_view name) const {
  return textures_.count(std::string(name)) > 0 || TextureGenerators::Has(name);
}

}  // namespace engine
