// The scene renderer and the interface renderer, drawn in a 320x180 offscreen window and checked
// by the pixels they leave.
#include "tests/window/WindowTestUtil.h"

#include "app/window/Icon.h"
#include "content/UiKit.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Lod.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Quality.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"
#include "platform/system/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIRect.h"

namespace backlot::window::testing {
namespace {

using engine::Color;
using engine::Eng;
using engine::Vec3;
namespace ui = content::ui;

// Unlit paint shows its colour exactly; lit paint answers to the sun.
std::shared_ptr<engine::Material> Paint(Color c, const char* name = "Paint") {
  // A new material each time: boxes share paint only when one pointer is handed to both, as the
  // upload test does with "Shared".
  auto m = std::make_shared<engine::Material>(name);
  m->SetColor(c);
  m->SetShading(engine::Shading::Unlit);
  return m;
}

// Starts from Paint and overrides its Unlit shading, so the two kinds differ only in whether a
// light changes the result.
std::shared_ptr<engine::Material> LitPaint(Color c) {
  auto m = Paint(c, "LitPaint");
  m->SetShading(engine::Shading::Lit);
  return m;
}

// With no rotation the camera looks along +z, so one at (0, 0, -6) faces the origin. A positive x
// angle tilts it down: from (0, 6, -6), 45 degrees puts the origin in the middle of the picture.
engine::Camera* AddCamera(Vec3 position, Vec3 euler = Vec3(0.0f), float fov = 60.0f) {
  engine::SceneObject* o = Eng().CreateObject("Camera");
  o->GetTransform().SetPosition(position);
  o->GetTransform().SetEulerAngles(euler);
  auto* camera = o->Add<engine::Camera>();
  camera->fieldOfView = fov;
  return camera;
}

// `position` is the centre and `size` the full edge lengths, so the default box at the origin has
// its near face at z = -1. Boxes asking for the same kind and size get one mesh from Meshes, which
// the upload test relies on.
engine::Renderer* AddBox(Vec3 position, std::shared_ptr<engine::Material> material, Vec3 size = Vec3(2.0f),
                         engine::MeshKind kind = engine::MeshKind::Box) {
  engine::SceneObject* o = Eng().CreateObject("Box");
  o->GetTransform().SetPosition(position);
  auto* r = o->Add<engine::Renderer>();
  r->mesh = Eng().GetService<engine::Meshes>().Primitive(kind, size);
  r->sharedMaterials = {std::move(material)};
  return r;
}

// Only the angles matter for a directional light, so no position is set. An x angle of 90 shines
// straight down; a y angle of 180 turns the light to face back along -z.
engine::Light* AddSun(Vec3 euler, bool shadows) {
  engine::SceneObject* o = Eng().CreateObject("Sun");
  o->GetTransform().SetEulerAngles(euler);
  auto* light = o->Add<engine::Light>();
  light->type = engine::LightType::Directional;
  light->shadows = shadows;
  return light;
}

// Picture coordinates (y from the top) of a world point seen by `camera`.
std::pair<int, int> OnScreen(const engine::Camera& camera, Vec3 world, int width, int height) {
  // WorldToScreen counts y from the bottom and PixelAt from the top, hence the flip: in a 180-row
  // picture a y of 0 becomes row 179. Nothing is clamped, so the world point must lie in the
  // camera's view.
  Vec3 s = camera.WorldToScreen(world, engine::Vec2(width, height));
  return {static_cast<int>(s.x), height - 1 - static_cast<int>(s.y)};
}

// Red has to be both strong and more than twice each other channel. The usual box paint (0.9, 0.1,
// 0.1) is about (230, 26, 26) and passes; white fails because 255 is not above 510.
bool Reddish(Rgb c) { return c.r > 90 && c.r > c.g * 2 && c.r > c.b * 2; }

// The number of reddish pixels stands for the area a red box covers, so tests can compare sizes or
// ask whether the box is there at all.
int CountReddish(const Picture& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += Reddish(PixelAt(p, x, y));
  return n;
}

using SceneTest = WindowSuite;

TEST_F(SceneTest, DrawsALitBoxOverTheSkyGradient) {
  Show([] {
    AddCamera(Vec3(0, 0, -6));
    AddBox(Vec3(0, 0, 0), LitPaint(Color{0.9f, 0.1f, 0.1f, 1.0f}));
    AddSun(Vec3(40, 30, 0), false);
  });
  // The box covers only the middle of the picture, so column 4 is sky from top to bottom.
  Picture p = Frame();
  EXPECT_TRUE(Reddish(PixelAt(p, kWidth / 2, kHeight / 2)));
  // The sky is bluer towards the top than at the horizon.
  Rgb top = PixelAt(p, 4, 2), horizon = PixelAt(p, 4, kHeight / 2);
  // Red is the channel compared: the less red in the sky, the bluer it looks.
  EXPECT_LT(top.r + 30, horizon.r);
  EXPECT_EQ(Front().Scene().Stats().cameras, 1);
  // The box is the one draw counted; the sky behind it adds none.
  EXPECT_EQ(Front().Scene().Stats().drawCalls, 1);
}

TEST_F(SceneTest, HiddenObjectsAndSwitchedOffRenderersDrawNothing) {
  struct Case {
    const char* name;
    void (*hide)(engine::Renderer&);
  };
  const Case cases[] = {
      {"object hidden", [](engine::Renderer& r) { r.Owner()->Hide(); }},
      {"renderer off", [](engine::Renderer& r) { r.SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    engine::Ref<engine::Renderer> box;
    Show([&] {
      AddCamera(Vec3(0, 0, -6));
      box = AddBox(Vec3(0, 0, 0), Paint(Color{0.9f, 0.1f, 0.1f, 1.0f}));
    });
    // The box must be seen first, or finding no red after hiding it would prove nothing.
    ASSERT_TRUE(Reddish(PixelAt(Frame(), kWidth / 2, kHeight / 2))) << c.name;
    c.hide(*box);
    Frames(1);
    EXPECT_FALSE(Reddish(PixelAt(Frame(), kWidth / 2, kHeight / 2))) << c.name;
    // The draw count rules out a box that is still submitted but happens not to show.
    EXPECT_EQ(Front().Scene().Stats().drawCalls, 0) << c.name;
  }
}

TEST_F(SceneTest, MeshesAndTexturesGoUpOnceAndTexturesAgainWhenTheyChange) {
  auto texture = std::make_shared<engine::Texture>("Plain", 8, 8);
  auto shared = Paint(Color::White, "Shared");  // unlit: the texture's colour as it is
  shared->SetMainTexture(texture);
  engine::Camera* camera = nullptr;
  // This is a reference to live counters, so later reads through it see new values; the starting
  // counts below are copies. Checking differences keeps uploads made before this scene out of the
  // result.
  const SceneStats& stats = Front().Scene().Stats();
  uint64_t meshes = stats.meshUploads, textures = stats.textureUploads;
  Show([&] {
    camera = AddCamera(Vec3(0, 0, -8));
    const Vec3 size(1.5f, 1.5f, 1.51f);  // a primitive no other test uses
    AddBox(Vec3(-2, 0, 0), shared, size);
    AddBox(Vec3(2, 0, 0), shared, size);
  });
  EXPECT_EQ(stats.meshUploads - meshes, 1u);  // both boxes share one primitive
  EXPECT_EQ(stats.textureUploads - textures, 1u);
  Frames(3);
  EXPECT_EQ(stats.meshUploads - meshes, 1u);
  EXPECT_EQ(stats.textureUploads - textures, 1u);

  // New pixels: uploaded again, and both boxes show them.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texture->SetPixel(x, y, engine::Color32{20, 40, 230, 255});
  // The 64 SetPixel calls all come before this one frame, and together they must cost a single
  // upload.
  Frames(1);
  EXPECT_EQ(stats.textureUploads - textures, 2u);
  // The points lie at the near faces of the two boxes (half of 1.51 is about 0.75), so the pixels
  // read are box and not sky.
  auto [lx, ly] = OnScreen(*camera, Vec3(-2, 0, -0.75f), kWidth, kHeight);
  auto [rx, ry] = OnScreen(*camera, Vec3(2, 0, -0.75f), kWidth, kHeight);
  for (Rgb c : {PixelAt(Frame(), lx, ly), PixelAt(Frame(), rx, ry)}) EXPECT_GT(c.b, c.r + 60);

  // A shared material's colour reaches every renderer using it.
  shared->SetColor(Color{1.0f, 0.0f, 0.0f, 1.0f});
  Frames(1);
  for (Rgb c : {PixelAt(Frame(), lx, ly), PixelAt(Frame(), rx, ry)}) EXPECT_LT(c.r, 40) << "blue texture x red";
}

TEST_F(SceneTest, ShadowsFollowTheQualityLevel) {
  engine::Camera* camera = nullptr;
  Show([&] {
    camera = AddCamera(Vec3(0, 6, -6), Vec3(45, 0, 0));
    // The plane's top is the ground at y = 0, where the shadow falls.
    AddBox(Vec3(0, 0, 0), LitPaint(Color{0.8f, 0.8f, 0.8f, 1.0f}), Vec3(20, 1, 20), engine::MeshKind::Plane);
    AddBox(Vec3(0, 1.5f, 0), LitPaint(Color{0.2f, 0.4f, 0.9f, 1.0f}), Vec3(1.2f));
    AddSun(Vec3(90, 0, 0), true);  // straight down: the shadow lies under the box
  });
  // The view ray to the origin runs along y = -z. It passes the box's near side, z = -0.6, at y =
  // 0.6, below the box's bottom at 0.9, so this pixel shows the ground under the box and not the
  // box itself.
  auto [sx, sy] = OnScreen(*camera, Vec3(0, 0, 0), kWidth, kHeight);
  // At x = 2.5 the ground is well outside the shadow, which reaches only 0.6 either side of the
  // centre.
  auto [lx, ly] = OnScreen(*camera, Vec3(2.5f, 0, 0), kWidth, kHeight);
  auto& quality = E().GetService<engine::Quality>();
  struct Case {
    int level;
    bool shadowed;
  };
  // The shadowed levels come first, so a shadow map or a count left over from them would show up
  // as a failure at levels 0 and 1.
  for (Case c : {Case{5, true}, Case{2, true}, Case{0, false}, Case{1, false}}) {
    quality.SetLevel(c.level);
    // Picture and stats describe the last frame drawn, so a frame has to run after a change of
    // level before either is read.
    Frames(1);
    const SceneStats& s = Front().Scene().Stats();
    int shadow = PixelAt(Frame(), sx, sy).Luma(), lit = PixelAt(Frame(), lx, ly).Luma();
    if (c.shadowed) {
      EXPECT_EQ(s.shadowResolution, quality.Current().shadowResolution) << "level " << c.level;
      EXPECT_GT(s.shadowDraws, 0) << "level " << c.level;
      EXPECT_LT(shadow + 40, lit) << "level " << c.level;
    } else {
      EXPECT_EQ(s.shadowResolution, 0) << "level " << c.level;
      EXPECT_NEAR(shadow, lit, 8) << "level " << c.level;
    }
  }
}

TEST_F(SceneTest, ShadowsReachFarBelowTheirCastersAndOnlyThere) {
  // Two small boxes apart, both well above a wide ground: the map is fitted around the casters, and
  // ground far past them along the light is still in their shadow.
  engine::Camera* camera = nullptr;
  engine::Ref<engine::Renderer> high;
  Show([&] {
    camera = AddCamera(Vec3(0, 14, -14), Vec3(45, 0, 0));
    AddBox(Vec3(0, 0, 0), LitPaint(Color{0.8f, 0.8f, 0.8f, 1.0f}), Vec3(200, 1, 200), engine::MeshKind::Plane);
    high = AddBox(Vec3(0, 9, 0), LitPaint(Color{0.2f, 0.4f, 0.9f, 1.0f}), Vec3(1.5f));
    AddBox(Vec3(6, 4, 4), LitPaint(Color{0.2f, 0.4f, 0.9f, 1.0f}), Vec3(1.0f));
    AddSun(Vec3(90, 0, 0), true);
  });
  // Frame is called afresh each time, so the same lambda reads the new picture after the high box
  // is hidden.
  auto luma = [&](Vec3 world) {
    auto [x, y] = OnScreen(*camera, world, kWidth, kHeight);
    return PixelAt(Frame(), x, y).Luma();
  };
  // A spot outside both shadows gives the reference brightness: the high box darkens only x from
  // -0.75 to 0.75, the low one x from 5.5 to 6.5.
  const int lit = luma(Vec3(-3, 0, 3));
  EXPECT_LT(luma(Vec3(0, 0, 0)) + 40, lit) << "under the high box";
  EXPECT_LT(luma(Vec3(6, 0, 4)) + 40, lit) << "under the low box";
  EXPECT_NEAR(luma(Vec3(3, 0, 0)), lit, 8) << "between them";
  EXPECT_NEAR(luma(Vec3(-6, 0, 8)), lit, 8) << "far from both";
  // The one-sided ground faces the sun and casts nothing: only the two boxes are drawn in the map.
  EXPECT_GT(Front().Scene().Stats().shadowDraws, 0);
  // Without casters nothing is dark.
  high->Owner()->Hide();
  // Only the high box is hidden; the low one stays. The spot under the high box must now match the
  // brightness measured while it was still there.
  Frames(1);
  EXPECT_NEAR(luma(Vec3(0, 0, 0)), lit, 8);
}

TEST_F(SceneTest, DrawDistanceOfTheLevelCapsWhatIsDrawn) {
  Show([] {
    AddCamera(Vec3(0, 0, 0));
    // The box is 60 deep around z = 300, so its near face is at 270. That is the distance the
    // level's draw distance is compared with below.
    AddBox(Vec3(0, 0, 300), Paint(Color{0.9f, 0.1f, 0.1f, 1.0f}), Vec3(60.0f));
  });
  auto& quality = E().GetService<engine::Quality>();
  for (int level : {5, 2, 0}) {
    quality.SetLevel(level);
    Frames(1);
    // The expectation is worked out from the level's own draw distance, so the test holds if the
    // levels are retuned. Beyond it the box must be missing from the picture and counted as
    // culled.
    bool far = quality.Current().drawDistance < 270.0f;
    EXPECT_EQ(Reddish(PixelAt(Frame(), kWidth / 2, kHeight / 2)), !far) << "level " << level;
    EXPECT_EQ(Front().Scene().Stats().culled, far ? 1 : 0) << "level " << level;
  }
}

TEST_F(SceneTest, MultisamplingChangesOnlyWithAnExpensiveChange) {
  Show([] {
    AddCamera(Vec3(0, 0, -6));
    engine::Renderer* box = AddBox(Vec3(0, 0, 0), Paint(Color{0.9f, 0.1f, 0.1f, 1.0f}));
    box->Owner()->GetTransform().SetEulerAngles(Vec3(0, 0, 20));  // slanted edges
  });
  auto& quality = E().GetService<engine::Quality>();
  // With no explicit sample choice standing, the level itself decides how many samples are used.
  quality.ClearAntiAliasingSwitch();
  Frames(1);
  // Multisampling has to be on at the start, or there would be nothing for the expensive change to
  // take away.
  ASSERT_GT(Front().Samples(), 1);
  // Multisampled slanted edges blend box and sky into extra shades, so the number of distinct
  // colours measures the smoothing without looking at single pixels.
  int smooth = DistinctColors(Frame());
  quality.SetLevel(2, false);  // cheap change: the buffers stay as they are
  Frames(1);
  EXPECT_GT(Front().Samples(), 1);
  quality.SetLevel(2, true);  // "Medium": no multisampling, the whole render scale
  Frames(1);
  // Switched off is reported as 0 samples, not 1.
  EXPECT_EQ(Front().Samples(), 0);
  EXPECT_LT(DistinctColors(Frame()), smooth);
}

TEST_F(SceneTest, TheAntiAliasingChoiceSetsTheSamplesAtEveryLevel) {
  Show([] {
    AddCamera(Vec3(0, 0, -6));
    engine::Renderer* box = AddBox(Vec3(0, 0, 0), Paint(Color{0.9f, 0.1f, 0.1f, 1.0f}));
    box->Owner()->GetTransform().SetEulerAngles(Vec3(0, 0, 20));
  });
  GLint most = 0;
  // The driver's limit caps what can be expected below. The query needs a current GL context.
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  auto& quality = E().GetService<engine::Quality>();
  for (int level : {0, 3, 5}) {
    // The list of samples starts with 0, which fills `plain` before a smoothed picture is compared
    // with it. It is taken again for each level because other settings change the number of shades
    // too.
    int plain = 0;
    for (int samples : {0, 2, 4, 8}) {
      quality.SetLevel(level, true);
      quality.SetAntiAliasing(samples);
      // A cheap level change after the choice does not undo it.
      quality.SetLevel(level, false);
      Frames(1);
      // A request above the driver's limit is cut down to it: with a limit of 4, asking for 8
      // gives 4, while 0 stays 0.
      const int expected = samples == 0 ? 0 : std::min(samples, static_cast<int>(most));
      EXPECT_EQ(Front().Samples(), expected) << "level " << level << ", " << samples << " samples";
      // Smoothed edges: shades between the box and the sky that the plain picture lacks.
      const int shades = DistinctColors(Frame());
      if (samples == 0) plain = shades;
      if (expected > 0) {
        EXPECT_GT(shades, plain) << "level " << level << ", " << samples << " samples";
      }
    }
  }
}

TEST_F(SceneTest, TheShadowChoiceTurnsTheShadowPassOnAndOffAtAnyLevel) {
  engine::Camera* camera = nullptr;
  Show([&] {
    camera = AddCamera(Vec3(0, 6, -6), Vec3(45, 0, 0));
    AddBox(Vec3(0, 0, 0), LitPaint(Color{0.8f, 0.8f, 0.8f, 1.0f}), Vec3(20, 1, 20), engine::MeshKind::Plane);
    AddBox(Vec3(0, 1.5f, 0), LitPaint(Color{0.2f, 0.4f, 0.9f, 1.0f}), Vec3(1.2f));
    AddSun(Vec3(90, 0, 0), true);
  });
  auto [sx, sy] = OnScreen(*camera, Vec3(0, 0, 0), kWidth, kHeight);
  auto [lx, ly] = OnScreen(*camera, Vec3(2.5f, 0, 0), kWidth, kHeight);
  auto& quality = E().GetService<engine::Quality>();
  for (int level = 0; level < engine::Quality::Levels; ++level)
    for (bool on : {true, false}) {
      quality.SetLevel(level);
      // The choice has to win both ways. Levels 0 and 1 draw no shadows of their own and must draw
      // them when it is on; levels 2 and 5 do and must stop when it is off.
      quality.SetShadows(on);
      Frames(1);
      const SceneStats& s = Front().Scene().Stats();
      const int shadow = PixelAt(Frame(), sx, sy).Luma(), lit = PixelAt(Frame(), lx, ly).Luma();
      if (on) {
        EXPECT_EQ(s.shadowResolution, quality.Current().shadowResolution) << "level " << level;
        EXPECT_LT(shadow + 40, lit) << "level " << level;
      } else {
        EXPECT_EQ(s.shadowResolution, 0) << "level " << level;
        // With the choice off the pass itself must be skipped, not just its result left out of the
        // picture.
        EXPECT_EQ(s.shadowDraws, 0) << "level " << level;
        EXPECT_NEAR(shadow, lit, 8) << "level " << level;
      }
    }
}

TEST_F(SceneTest, TheLevelsShadowDistanceDecidesWhichCastersShadow) {
  // A large box some 45 m down the view, the sun low behind it throwing its shadow towards the
  // camera: inside the top level's shadow distance (150 m), outside "Medium"'s (40 m).
  engine::Camera* camera = nullptr;
  Show([&] {
    camera = AddCamera(Vec3(0, 30, 10), Vec3(45, 0, 0));
    AddBox(Vec3(0, 0, 40), LitPaint(Color{0.8f, 0.8f, 0.8f, 1.0f}), Vec3(200, 1, 200), engine::MeshKind::Plane);
    AddBox(Vec3(0, 3, 50), LitPaint(Color{0.2f, 0.4f, 0.9f, 1.0f}), Vec3(6.0f));
    // The light shines down at 60 degrees and back towards -z. The box is 6 high with its near
    // side at z = 47, so its shadow is 6 / tan 60, about 3.5, long and covers the ground from
    // about z = 43.5 to 47.
    AddSun(Vec3(60, 180, 0), true);
  });
  auto [sx, sy] = OnScreen(*camera, Vec3(0, 0, 45), kWidth, kHeight);  // in front of the box, in its shadow
  // The same distance down the view but at x = 8, clear of a shadow that is only 3 wide on either
  // side, so the two spots differ in nothing but the shadow.
  auto [lx, ly] = OnScreen(*camera, Vec3(8, 0, 45), kWidth, kHeight);
  auto& quality = E().GetService<engine::Quality>();
  // Shadows are switched on for both levels, so their absence at level 2 can only come from the
  // shorter distance.
  quality.SetShadows(true);
  for (int level : {5, 2}) {
    quality.SetLevel(level);
    Frames(1);
    const int shadow = PixelAt(Frame(), sx, sy).Luma(), lit = PixelAt(Frame(), lx, ly).Luma();
    if (level == 5) {
      EXPECT_LT(shadow + 30, lit) << "level 5";
    } else {
      EXPECT_NEAR(shadow, lit, 8) << "level 2";
    }
  }
}

TEST_F(SceneTest, LowerLevelsSampleSmallerMipsWithoutUploadingAgain) {
  // One-texel black and white checks: the full-size texture shows both, the mip two levels down
  // is an even grey.
  auto checks = std::make_shared<engine::Texture>("Checks", 64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      checks->SetPixel(x, y, (x + y) % 2 ? engine::Color32{255, 255, 255, 255} : engine::Color32{0, 0, 0, 255});
  // Point filtering keeps neighbouring texels from blending, so the full-size texture gives nearly
  // pure black and white.
  checks->filter = engine::TextureFilter::Point;
  auto paint = Paint(Color::White, "Checks");
  paint->SetMainTexture(checks);
  Show([&] {
    AddCamera(Vec3(0, 0, -3.0f));
    AddBox(Vec3(0, 0, 0), paint, Vec3(2.0f));  // the face fills most of the view: over 2 pixels a texel
  });
  auto& quality = E().GetService<engine::Quality>();
  // Counted after Show, when the first upload has been made; from here the number must not move.
  const uint64_t uploads = Front().Scene().Stats().textureUploads;
  // Level 5 comes again at the end, so returning to the full size must also work without a new
  // upload.
  for (int level : {5, 0, 1, 5}) {
    quality.SetLevel(level);
    Frames(1);
    auto [lo, hi] = LumaRange(Frame(), kWidth / 2 - 20, kHeight / 2 - 20, kWidth / 2 + 20, kHeight / 2 + 20);
    // One dropped mip is enough for grey: each 2 x 2 block holds two black and two white texels,
    // so the next level averages to one shade and lo and hi meet.
    if (quality.Current().textureMipDrop >= 1) {
      EXPECT_NEAR(lo, hi, 10) << "level " << level << ": a smaller mip, all grey";
    } else {
      EXPECT_LT(lo, 20) << "level " << level;
      EXPECT_GT(hi, 235) << "level " << level;
    }
  }
  EXPECT_EQ(Front().Scene().Stats().textureUploads, uploads) << "the pixels went up once";
}

TEST_F(SceneTest, DetailPartsAreLeftOutAboveTheLodCapAndFarOff) {
  engine::Camera* camera = nullptr;
  engine::Ref<engine::SceneObject> model;
  Show([&] {
    camera = AddCamera(Vec3(0, 0, -6));
    engine::SceneObject* root = Eng().CreateObject("Model");
    // One distance means one switch: parts of step 1 go once the model is more than 20 m away,
    // before the level's bias is applied.
    root->Add<engine::LodGroup>()->distances = {20.0f};
    model = root;
    engine::Renderer* body = AddBox(Vec3(0, 0, 0), Paint(Color{0.1f, 0.1f, 0.9f, 1.0f}), Vec3(1.0f));
    // The root still stands at the origin, so taking it as parent leaves the boxes where they were
    // placed. Later the root is moved and both go with it.
    body->Owner()->SetParent(root);
    engine::Renderer* mirror = AddBox(Vec3(1.0f, 0, 0), Paint(Color{0.9f, 0.1f, 0.1f, 1.0f}), Vec3(0.6f));
    mirror->Owner()->SetParent(root);
    // Only the red box is marked as detail. The blue body keeps the default step and stays in the
    // picture in each case.
    mirror->lodStep = 1;
    AddSun(Vec3(60, 0, 0), true);
  });
  auto& quality = E().GetService<engine::Quality>();
  auto& stats = Front().Scene().Stats();
  struct Case {
    int level, cap;
    float z;  // the model's distance from the camera is z + 6
    bool detail;
  } cases[] = {{5, 0, 0, true}, {5, 1, 0, false}, {1, 1, 0, false}, {1, 0, 0, true},
               // The top level's bias stretches 20 m to 40 m; "Low"'s shrinks it to 8 m.
               {5, 0, 30, true}, {5, 0, 40, false}, {1, 0, 5, false}};
  // The last cases follow from the distances. At z = 30 the model is 36 m off, inside 40, and
  // keeps its detail; at z = 40 it is 46 m off and loses it. At the low level 6 m is inside 8 and
  // 11 m is not. A cap of 1 drops the part even at 6 m.
  for (const Case& c : cases) {
    quality.SetLevel(c.level);
    quality.SetMaximumLodLevel(c.cap);
    model->GetTransform().SetPosition(Vec3(0, 0, c.z));
    Frames(1);
    // The body is blue, so any reddish pixel comes from the detail part.
    EXPECT_EQ(CountReddish(Frame()) > 0, c.detail) << "level " << c.level << " cap " << c.cap << " at " << c.z;
    EXPECT_EQ(stats.lodDropped, c.detail ? 0 : 1) << "level " << c.level << " cap " << c.cap << " at " << c.z;
  }
}

TEST_F(SceneTest, ALowerRenderScaleDrawsTheSceneSmallerAndStretchesIt) {
  Show([] {
    AddCamera(Vec3(0, 0, -6));
    AddBox(Vec3(0, 0, 0), Paint(Color{0.9f, 0.1f, 0.1f, 1.0f}));
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
    ui::MakeLabel(canvas, "Label", "HELLO", 120.0f, ui::Centered({0, 300}, {1600, 200}), Color{0, 0, 0, 1}, true);
  });
  auto& quality = E().GetService<engine::Quality>();
  quality.SetLevel(2);
  Frames(1);
  // The box's area at full scale is the baseline the stretched pictures are held against.
  const int full = CountReddish(Frame());
  // Six canvas units make a pixel (1920 over 320), so a label 300 units above the centre is
  // centred on row 90 - 50 = 40. The area looked at holds its upper half over the sky, clear of
  // the red box, and hi - lo is the contrast between letters and sky.
  auto [lo, hi] = LumaRange(Frame(), kWidth / 2 - 60, 10, kWidth / 2 + 60, 40);
  const int text = hi - lo;
  ASSERT_GT(text, 100) << "the label is in the box looked at";
  for (float scale : {0.5f, 0.75f, 1.0f}) {
    quality.SetRenderScale(scale);
    Frames(1);
    // Rounded to whole pixels: 160 at 0.5 and 240 at 0.75. Only the scene's buffer shrinks; the
    // finished picture does not.
    EXPECT_EQ(Front().SceneWidth(), static_cast<int>(std::lround(kWidth * scale))) << scale;
    Picture p = Frame();
    EXPECT_EQ(p.width, kWidth) << "the picture keeps the window's size";
    // A tenth is allowed for edge pixels, which fall differently once a smaller scene is
    // stretched.
    EXPECT_NEAR(CountReddish(p), full, full / 10) << "the box fills the same share of it at " << scale;
    auto [l, h] = LumaRange(p, kWidth / 2 - 60, 10, kWidth / 2 + 60, 40);
    // Letters drawn into the small buffer and stretched with it would blur and lose contrast.
    EXPECT_NEAR(h - l, text, 6) << "the interface is drawn at full size over it";
  }
  quality.SetRenderScale(1.0f);
}

TEST_F(SceneTest, FieldOfViewAndFogShapeThePicture) {
  engine::Camera* camera = nullptr;
  Show([&] {
    camera = AddCamera(Vec3(0, 0, -6), Vec3(0.0f), 60.0f);
    AddBox(Vec3(0, 0, 0), Paint(Color{0.9f, 0.1f, 0.1f, 1.0f}), Vec3(1.0f));
  });
  int wide = CountReddish(Frame());
  camera->fieldOfView = 30.0f;
  Frames(1);
  // Precisely, tan 30 / tan 15 is about 2.15 and its square about 4.6; asking for more than 3
  // leaves room for edge pixels. The box is small enough to stay wholly in view at 30 degrees.
  EXPECT_GT(CountReddish(Frame()), wide * 3);  // half the angle, about four times the area

  auto& fog = E().GetService<engine::RenderSettings>();
  fog.fog = true;
  fog.fogMode = engine::FogMode::Linear;
  // The box's near face is 5.5 from the camera, so linear fog covers (5.5 - 1) / (6 - 1) = 0.9 of
  // it. That leaves about 0.18 red against 0.82 green, and it shows that fog reaches unlit paint
  // as well.
  fog.fogStart = 1.0f;
  fog.fogEnd = 6.0f;
  fog.fogColor = Color{0.1f, 0.9f, 0.1f, 1.0f};
  Frames(1);
  Rgb c = PixelAt(Frame(), kWidth / 2, kHeight / 2);
  EXPECT_GT(c.g, c.r);
}

using InterfaceTest = WindowSuite;

// A white image filling the screen over a black one, filled part way by `method`.
void FilledScreen(engine::FillMethod method, float amount) {
  // The white image is made second and so lies over the black one; wherever it is not filled, the
  // black shows through.
  engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
  ui::MakeBackdrop(canvas, "Black", Color{0, 0, 0, 1});
  engine::Image* fill = ui::MakeBackdrop(canvas, "Fill", Color::White);
  fill->type = engine::ImageType::Filled;
  fill->fillMethod = method;
  fill->SetFillAmount(amount);
}

TEST_F(InterfaceTest, FilledImagesShowTheirFillAmount) {
  struct Case {
    engine::FillMethod method;
    float white[2], black[2];  // fractions of the picture, y from the top
  };
  // All cases are filled to a quarter. Horizontal covers x below 0.25 from the left, vertical
  // covers y above 0.75, counted from the top. The two radial rows test black on either side of
  // the lower left quarter, which pins down both the starting point and the direction.
  const Case cases[] = {
      {engine::FillMethod::Horizontal, {0.1f, 0.5f}, {0.5f, 0.5f}},
      {engine::FillMethod::Vertical, {0.5f, 0.9f}, {0.5f, 0.5f}},
      // From the bottom, clockwise: the first quarter is the lower left.
      {engine::FillMethod::Radial360, {0.25f, 0.8f}, {0.75f, 0.8f}},
      {engine::FillMethod::Radial360, {0.25f, 0.8f}, {0.25f, 0.2f}},
  };
  for (const Case& c : cases) {
    Show([&] { FilledScreen(c.method, 0.25f); });
    Picture p = Frame();
    auto at = [&](const float f[2]) {
      return PixelAt(p, static_cast<int>(f[0] * kWidth), static_cast<int>(f[1] * kHeight)).Luma();
    };
    EXPECT_GT(at(c.white), 240) << static_cast<int>(c.method);
    EXPECT_LT(at(c.black), 15) << static_cast<int>(c.method);
  }
}

TEST_F(InterfaceTest, AFilledPanelsShadowIsOnlyAsFullAsThePanel) {
  // A radial fill that has barely begun shows a sliver, not the square of its drop shadow.
  Show([] {
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
    ui::MakeBackdrop(canvas, "Grey", Color{0.5f, 0.5f, 0.5f, 1});
    engine::Image* fill = ui::MakePanel(canvas, "Fill", ui::Centered({0, 0}, {600, 600}), Color::White);
    fill->type = engine::ImageType::Filled;
    fill->fillMethod = engine::FillMethod::Radial360;
    // A hundredth of a turn, 3.6 degrees, starting from the bottom, so the upper half of the
    // square has to stay empty.
    fill->SetFillAmount(0.01f);
  });
  Picture p = Frame();
  // The expected grey is read from a corner of the same picture, far from the panel, which is 100
  // x 100 pixels in the middle.
  const int grey = PixelAt(p, 4, 4).Luma();
  // The upper half of the panel's square, where neither fill nor shadow should be.
  auto [lo, hi] = LumaRange(p, kWidth / 2 - 40, kHeight / 2 - 45, kWidth / 2 + 40, kHeight / 2 - 10);
  // A drop shadow would pull lo below the grey, and white fill would push hi above it.
  EXPECT_GE(lo, grey - 3);
  EXPECT_LE(hi, grey + 3);
}

TEST_F(InterfaceTest, PanelsRoundTheirCornersWhenTheContentAsks) {
  for (bool rounded : {true, false}) {
    Show([&] {
      engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
      ui::MakeBackdrop(canvas, "Black", Color{0, 0, 0, 1});
      engine::Image* panel = ui::MakePanel(canvas, "Panel", ui::Centered({0, 0}, {1200, 600}), Color::White);
      auto* look = panel->Owner()->Get<ui::PanelLook>();
      // Without the drop shadow a pixel cut off by the rounding shows the plain black backdrop.
      look->dropShadow = false;
      look->cornerRadius = 200.0f;
      // The rounding belongs to this component, so switching it off must bring the square corner
      // back even though the radius is still set.
      if (!rounded) look->SetEnabled(false);
    });
    Picture p = Frame();
    // The panel spans 200 x 100 pixels around the centre.
    EXPECT_GT(PixelAt(p, kWidth / 2, kHeight / 2).Luma(), 240);
    // This pixel is one in from the panel's corner. The radius of 200 units is about 33 pixels, so
    // the arc's centre is some 32 pixels away in both directions; that is 45 along the diagonal,
    // outside the arc, and the pixel is cut off.
    int corner = PixelAt(p, kWidth / 2 - 99, kHeight / 2 - 49).Luma();
    if (rounded)
      EXPECT_LT(corner, 15);
    else
      EXPECT_GT(corner, 240);
  }
}

TEST_F(InterfaceTest, ButtonsShowNormalPressedAndDisabledLooks) {
  engine::Ref<engine::Button> button;
  Show([&] {
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
    ui::MakeBackdrop(canvas, "Back");
    // The caption is empty, so the middle pixel shows the button's face and not a letter.
    button = ui::MakeButton(canvas, "Go", "", ui::Centered({0, 0}, {900, 500}));
  });
  const engine::Vec2 middle(kWidth / 2.0f, kHeight / 2.0f);
  auto face = [&] { return PixelAt(Frame(), kWidth / 2, kHeight / 2); };
  Rgb normal = face();
  EXPECT_NEAR(normal.r, 255, 3);
  EXPECT_NEAR(normal.g, 150, 3);
  // The press is held while the frame is drawn; releasing before it would leave nothing to see of
  // the pressed look.
  Front().PushMouse(middle, true);
  Frames(1);
  Rgb pressed = face();
  EXPECT_NEAR(pressed.r, 217, 3);  // the pressed orange
  Front().PushMouse(middle, false);
  Frames(1);
  // After the release the face must return to exactly its first red value.
  EXPECT_EQ(face().r, normal.r);
  button->interactable = false;
  Frames(1);
  Rgb disabled = face();
  EXPECT_LT(disabled.r, 120);  // the half-transparent grey over the dark backdrop
}

TEST_F(InterfaceTest, TextIsDrawnWithItsColourAndRenderedOncePerString) {
  engine::Ref<engine::Text> label;
  Show([&] {
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas");
    ui::MakeBackdrop(canvas, "Back", Color{0, 0, 0, 1});
    label = ui::MakeLabel(canvas, "Label", "HELLO", 200.0f, ui::Centered({0, 0}, {1600, 300}), Color{1, 0, 0, 1}, true);
  });
  Picture p = Frame();
  // The label covers about 266 x 50 pixels around the centre, so this area lies inside it and
  // takes in both letters and backdrop.
  auto [lo, hi] = LumaRange(p, 60, 70, 260, 110);
  EXPECT_LT(lo, 20);
  // Pure red has a low brightness, so the bar for the letters is far below that of white text.
  EXPECT_GT(hi, 60);
  int red = 0, blue = 0;
  for (int y = 70; y < 110; ++y)
    for (int x = 60; x < 260; ++x) {
      Rgb c = PixelAt(p, x, y);
      red += c.r > 150;
      // Letters drawn white and never tinted would be strong in blue as well, and this count would
      // catch them.
      blue += c.b > 150;
    }
  EXPECT_GT(red, 100);
  EXPECT_EQ(blue, 0) << "the text is not in its colour";

  // A running total, so only its change counts: five frames with the same string must add nothing.
  uint64_t renders = Front().Ui().Texts().Renders();
  Frames(5);
  EXPECT_EQ(Front().Ui().Texts().Renders(), renders);
  label->text = "WORLD";
  Frames(2);
  // Two frames pass after the change but just one render is added: the new string is drawn once
  // and then reused.
  EXPECT_EQ(Front().Ui().Texts().Renders(), renders + 1);
}

TEST_F(InterfaceTest, ToastsShowAtTheirEdgeOverEverything) {
  Show([] {
    engine::SceneObject* canvas = ui::MakeCanvas("Canvas", 50);
    ui::MakeBackdrop(canvas, "Back", Color{0.5f, 0.5f, 0.5f, 1});
  });
  auto& toast = E().GetService<engine::Toast>();
  for (auto position : {engine::ToastPosition::Bottom, engine::ToastPosition::Top}) {
    toast.Show("Ad Is Not Available", 3.0f, position);
    Frames(30);  // past the fade-in
    Picture p = Frame();
    // The two strips are 40 rows each along the bottom and top edges, inset at the sides.
    auto bottom = LumaRange(p, 40, kHeight - 45, kWidth - 40, kHeight - 5);
    auto top = LumaRange(p, 40, 5, kWidth - 40, 45);
    bool atBottom = position == engine::ToastPosition::Bottom;
    auto shown = atBottom ? bottom : top, other = atBottom ? top : bottom;
    EXPECT_GT(shown.second - shown.first, 150);
    // The strip at the other edge must be one flat shade. On the second round this also shows that
    // nothing of the bottom toast is left once the top one is up.
    EXPECT_EQ(other.first, other.second);
  }
}

using WindowTest = WindowSuite;

TEST_F(WindowTest, ScreenRequestsResizeTheWindowAndTheInterfaceFollows) {
  auto& screen = E().GetService<engine::Screen>();
  screen.SetResolution(400, 240, false);
  // The request reaches the window and then the sizes read back from it as frames run, so nothing
  // is checked straight after the call.
  Frames(2);
  EXPECT_EQ(Front().Metrics().pixelWidth, 400);
  EXPECT_EQ(Front().Metrics().pixelHeight, 240);
  EXPECT_EQ(screen.Width(), 400);
  // The interface has to work with the new size too, or pointer positions and layout would no
  // longer match the picture.
  EXPECT_EQ(E().GetService<engine::EventSystem>().ScreenSize(), engine::Vec2(400, 240));
  EXPECT_EQ(Frame().width, 400);
  // Going back checks shrinking as well, and leaves the window at the size from which the tests
  // here compute their pixel positions.
  screen.SetResolution(kWidth, kHeight, false);
  Frames(2);
  EXPECT_EQ(Frame().width, kWidth);
}

TEST_F(WindowTest, TitleIconAndLinkOpener) {
  EXPECT_STREQ(SDL_GetWindowTitle(Front().GetWindow().Handle()), "Backlot");
  SurfacePtr icon = MakeIcon(64);
  // The lambda below reads through the surface, so a missing icon has to end the test here.
  ASSERT_TRUE(icon);
  // Rows are `pitch` bytes apart, which may be more than 64 x 4, and a pixel is 4 bytes with alpha
  // last: (32, 32) is read at 32 * pitch + 131.
  auto alpha = [&](int x, int y) { return static_cast<uint8_t*>(icon->pixels)[y * icon->pitch + x * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);  // rounded corner
  EXPECT_EQ(alpha(32, 32), 255);
  EXPECT_TRUE(E().GetService<engine::Application>().HasUrlOpener());
}

}  // namespace
}  // namespace backlot::window::testing
