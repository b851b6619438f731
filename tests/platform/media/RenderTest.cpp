/*
 * Checks the data that a front end would draw from: materials, bounds, meshes, textures, cameras,
 * trails, quality levels and fog. Nothing goes to a screen; the tests set up a fresh engine and
 * compare computed values such as vertices, pixels or screen positions. Space is left-handed with
 * +z ahead of an unturned camera, and the winding and projection checks rest on that. Meshes and
 * textures are built only when their contents are first read, so the tests look at that laziness
 * before they ask for data.
 */
#include "MediaTestUtil.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Lod.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Quality.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

#include <cmath>
#include <set>

using namespace engine;

namespace {

class RenderTest : public media_test::EngineTest {
 protected:
  // The mesh is the unit box, which the bounds test counts on: its half size is 0.5 on each axis
  // before scaling. The list is the renderer's own, but the materials in it are shared pointers,
  // so two renderers given the same list change together.
  Renderer* MakeRenderer(std::string name, std::vector<std::shared_ptr<Material>> materials) {
    auto* r = e.CreateObject(std::move(name))->Add<Renderer>();
    r->mesh = e.GetService<Meshes>().Get("Box");
    r->sharedMaterials = std::move(materials);
    return r;
  }
  Camera* MakeCamera(std::string name, float depth, bool tagged) {
    SceneObject* o = e.CreateObject(std::move(name));
    if (tagged) o->SetTag(Camera::MainCameraTag);
    auto* c = o->Add<Camera>();
    c->depth = depth;
    return c;
  }
};

// --- materials -------------------------------------------------------------------------------------

TEST_F(RenderTest, SharedMaterialChangesEveryRendererUsingIt) {
  auto body = Material::Create("CarBody");
  EXPECT_EQ(Material::Create("CarBody"), body) << "one material per name";
  Renderer* garage = MakeRenderer("garage car", {body});
  Renderer* city = MakeRenderer("city car", {body});

  body->SetColor(Color::Red);
  auto vinyl = e.GetService<Textures>().Get("flames");
  body->SetMainTexture(vinyl);
  for (Renderer* r : {garage, city}) {
    EXPECT_EQ(r->SharedMaterial()->GetColor(), Color::Red);
    EXPECT_EQ(r->SharedMaterial()->MainTexture(), vinyl);
  }
  body->SetMainTexture(nullptr);
  EXPECT_FALSE(city->SharedMaterial()->HasTexture(Material::MainTex)) << "a vinyl can be removed";

  auto tyre = Material::Create("Tyre");
  tyre->EnableKeyword("_NORMALMAP");
  tyre->SetTexture(Material::BumpMap, e.GetService<Textures>().Get("normal_tread_1"));
  EXPECT_TRUE(tyre->IsKeywordEnabled("_NORMALMAP"));
  EXPECT_FALSE(tyre->IsKeywordEnabled("_EMISSION"));
  tyre->SetTextureOffset(Material::MainTex, {0.5f, 0.25f});
  EXPECT_EQ(tyre->GetTextureOffset(Material::MainTex), Vec2(0.5f, 0.25f));
  EXPECT_EQ(tyre->GetTextureScale(Material::MainTex), Vec2(1.0f));
}

TEST_F(RenderTest, OwnMaterialCopiesIsolateOneRenderer) {
  auto faces = {Material::Create("Slat0"), Material::Create("Slat1"), Material::Create("Slat2")};
  Renderer* a = MakeRenderer("slat a", faces);
  Renderer* b = MakeRenderer("slat b", faces);

  // Materials() puts copies into the renderer's own slots and returns them by reference. The first
  // call makes the copies; later calls copy only slots that hold a shared material again, so slot
  // 1 keeps its copy when slot 0 is replaced below.
  auto& own = a->Materials();
  ASSERT_EQ(own.size(), 3u);
  EXPECT_TRUE(own[1]->IsInstance());
  auto picture = e.GetService<Textures>().Get("billboard_2");
  own[1]->SetMainTexture(picture);
  own[1]->SetColor(Color::Blue);

  EXPECT_EQ(a->sharedMaterials[1]->MainTexture(), picture) << "the copies replace the shared ones";
  EXPECT_EQ(b->sharedMaterials[1]->MainTexture(), nullptr);
  EXPECT_EQ(Material::Create("Slat1")->GetColor(), Color::White) << "the asset is untouched";
  EXPECT_EQ(a->Materials()[1], own[1]) << "copies are made once";

  a->sharedMaterials[0] = Material::Create("Chrome");  // a shared material put back in a slot...
  EXPECT_TRUE(a->Materials()[0]->IsInstance());       // ...is copied on the next call
  EXPECT_NE(a->sharedMaterials[0], Material::Create("Chrome"));
  EXPECT_EQ(a->Materials()[1], own[1]);
}

// --- bounds ----------------------------------------------------------------------------------------

TEST_F(RenderTest, WorldBoundsFollowScaleRotationAndParents) {
  // The box has half sizes 1, 0.5 and 2 after scaling by 2, 1, 4. A turn of 45 degrees about y
  // gives (1 + 2) * cos 45 = 2.1213 on both x and z, because the world box has to enclose the
  // turned one; 90 degrees about z swaps x and y.
  const struct {
    const char* what;
    Vec3 position, euler, scale;
    Vec3 center, extents;
  } cases[] = {
      {"plain", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
      {"scaled", {10, 0, 0}, {0, 0, 0}, {2, 1, 4}, {10, 0, 0}, {1, 0.5f, 2}},
      {"quarter turn swaps x and z", {10, 0, 0}, {0, 90, 0}, {2, 1, 4}, {10, 0, 0}, {2, 0.5f, 1}},
      {"45 degrees", {0, 1, 0}, {0, 45, 0}, {2, 1, 4}, {0, 1, 0}, {2.1213203f, 0.5f, 2.1213203f}},
      {"on its side", {0, 0, 0}, {0, 0, 90}, {2, 1, 4}, {0, 0, 0}, {0.5f, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Renderer* r = MakeRenderer(c.what, {});
    auto& t = r->Owner()->GetTransform();
    t.SetPosition(c.position);
    t.SetEulerAngles(c.euler);
    t.SetLocalScale(c.scale);
    const Bounds b = r->WorldBounds();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(b.center[i], c.center[i], 1e-4);
      EXPECT_NEAR(b.extents[i], c.extents[i], 1e-4);
    }
  }
  // A scaled parent carries over; an offset mesh centre moves with the rotation.
  SceneObject* parent = e.CreateObject("wheel");
  parent->GetTransform().SetLocalScale({2, 2, 2});
  SceneObject* child = e.CreateObject("rim", parent);
  auto* r = child->Add<Renderer>();
  r->mesh = e.GetService<Meshes>().Get("TriangularPrism");
  child->GetTransform().SetLocalEulerAngles({0, 180, 0});
  // The half turn about y negates the mesh centre's z, and the parent's scale doubles it: hence -2
  // times the local value. With a mesh centred on its origin this check would show nothing.
  const Bounds local = r->mesh->LocalBounds();
  const Bounds world = r->WorldBounds();
  EXPECT_NEAR(world.center.z, -2 * local.center.z, 1e-5);
  EXPECT_NEAR(world.extents.x, 2 * local.extents.x, 1e-5);
}

// --- meshes ----------------------------------------------------------------------------------------

TEST_F(RenderTest, PrimitivesFillTheirBoundsAndFaceOutwards) {
  auto& meshes = e.GetService<Meshes>();
  // Three different lengths, so that a primitive with two axes swapped does not fit its bounds.
  const Vec3 size(2, 3, 4);
  for (MeshKind kind : {MeshKind::Box, MeshKind::Cylinder, MeshKind::Sphere, MeshKind::Plane, MeshKind::Wedge,
                        MeshKind::TriangularPrism, MeshKind::Capsule}) {
    SCOPED_TRACE(std::string(MeshKindName(kind)));
    auto mesh = meshes.Primitive(kind, size);
    EXPECT_EQ(meshes.Primitive(kind, size), mesh);
    // Read before Data(), which builds the vertices: after that call IsBuilt() could no longer
    // show that bounds come without them.
    const Bounds expected = mesh->LocalBounds();
    EXPECT_FALSE(mesh->IsBuilt()) << "bounds need no vertices";
    const MeshData& d = mesh->Data();
    ASSERT_FALSE(d.positions.empty());
    ASSERT_EQ(d.normals.size(), d.positions.size());
    ASSERT_EQ(d.uvs.size(), d.positions.size());
    EXPECT_EQ(d.subMeshes.size(), mesh->SubMeshCount());
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : d.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(lo[i], expected.Min()[i], 1e-4) << "axis " << i;
      EXPECT_NEAR(hi[i], expected.Max()[i], 1e-4) << "axis " << i;
    }
    // Counter-clockwise seen from outside: in our left-handed space the cross product points in.
    // Every primitive is convex, so the average of its vertices lies inside it.
    Vec3 centre(0.0f);
    for (const Vec3& p : d.positions) centre += p / static_cast<float>(d.positions.size());
    int outward = 0, triangles = 0;
    for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
      const Vec3 a = d.positions[d.indices[i]], b = d.positions[d.indices[i + 1]], c = d.positions[d.indices[i + 2]];
      const Vec3 cross = glm::cross(b - a, c - a);
      // The cross product's length is twice the triangle's area. A collapsed triangle has no
      // direction to compare, so it is left out of the count too.
      if (glm::length(cross) < 1e-6f) continue;
      ++triangles;
      // The sum of the three corner normals stands for the face's direction. It must oppose the
      // cross product, and for solid shapes it must also point from the centre towards the
      // triangle; a plane has no inside, so that second test is left out for it.
      const Vec3 n = d.normals[d.indices[i]] + d.normals[d.indices[i + 1]] + d.normals[d.indices[i + 2]];
      EXPECT_LT(glm::dot(cross, n), 0.0f);
      if (kind != MeshKind::Plane && glm::dot(n, (a + b + c) / 3.0f - centre) > 0) ++outward;
    }
    if (kind != MeshKind::Plane) {
      EXPECT_EQ(outward, triangles) << "normals point away from the middle";
    }
  }
}

TEST_F(RenderTest, PrismTurnsItsFacesToTheFrontOneThirdAtATime) {
  auto prism = e.GetService<Meshes>().Get("TriangularPrism");
  const MeshData& d = prism->Data();
  ASSERT_EQ(d.subMeshes.size(), 4u);
  // Takes the normal of the first vertex in the face's index range, which is enough because a flat
  // face has one direction.
  auto faceNormal = [&](int face) { return d.normals[d.indices[d.subMeshes[face].firstIndex]]; };
  for (int turn = 0; turn < 3; ++turn) {
    // Turning by 0, 120 and 240 degrees must bring faces 0, 1 and 2 in turn to -z, the side seen
    // by a camera that looks along +z. The fourth sub-mesh is counted above but not turned.
    const Quat q = FromEuler(0.0f, 120.0f * turn, 0.0f);
    EXPECT_TRUE(Approximately(Rotate(q, faceNormal(turn)), Vec3(0, 0, -1))) << "turn " << turn;
  }
  EXPECT_NEAR(glm::length(d.positions[1] - d.positions[0]), 1.0f, 1e-5) << "unit edge";
}

// --- textures --------------------------------------------------------------------------------------

TEST_F(RenderTest, TextureGeneratorsAreDeterministicSizedAndLazy) {
  auto names = TextureGenerators::Names();
  // These must not be among Names() already: a repeated name would give a hash that is in the set
  // and fail the check for distinct pictures.
  for (const char* extra : {"tread_3", "normal_tread_2", "billboard_7"}) names.push_back(extra);
  std::set<uint64_t> hashes;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto a = TextureGenerators::Make(name);
    auto b = TextureGenerators::Make(name);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->IsGenerated()) << "nothing made until read";
    EXPECT_GT(a->Width(), 0);
    EXPECT_EQ(a->Pixels().size(), static_cast<size_t>(a->Width()) * a->Height() * 4);
    EXPECT_TRUE(a->IsGenerated());
    EXPECT_EQ(a->ContentHash(), b->ContentHash());
    EXPECT_TRUE(hashes.insert(a->ContentHash()).second) << "each generator draws something of its own";
  }
  TextureParams p;
  p.width = 64;
  p.height = 32;
  p.count = 4;
  p.primary = Color::Yellow;
  auto stripes = TextureGenerators::Make("stripes", p, "YellowStripes");
  EXPECT_EQ(stripes->Name(), "YellowStripes");
  EXPECT_EQ(stripes->Width(), 64);
  EXPECT_EQ(stripes->Height(), 32);
  EXPECT_EQ(stripes->GetPixel(0, 0), Color32::From(Color::Yellow));
  // Each stripe is 64 / 4 = 16 px wide, so x = 16 is the first pixel of the second one.
  EXPECT_NE(stripes->GetPixel(16, 0), Color32::From(Color::Yellow)) << "4 stripes across 64 px";

  EXPECT_NE(TextureGenerators::Make("billboard_1")->ContentHash(), TextureGenerators::Make("billboard_2")->ContentHash());
  auto normal = TextureGenerators::Make("normal_tread_0");
  EXPECT_TRUE(normal->isNormalMap);
  // Blue holds the normal's z part, with 128 near 0, so 128 or more means it does not point into
  // the surface.
  for (int x = 0; x < normal->Width(); x += 7) EXPECT_GE(normal->GetPixel(x, 5).b, 128) << "normals face out";

  EXPECT_EQ(TextureGenerators::Make("tread_4"), nullptr);
  EXPECT_EQ(TextureGenerators::Make("plaid"), nullptr);
  EXPECT_TRUE(log::Contains("no generator named 'plaid'"));
  auto& textures = e.GetService<Textures>();
  EXPECT_EQ(textures.Get("tread_2"), textures.Get("tread_2")) << "generated once per run";
}

// The art kit's surfaces: joints where stones and tiles meet, a clear ground round the arrow,
// glass that lets light through, and ground textures whose opposite edges meet without a seam.
TEST_F(RenderTest, KitTexturesShowTheirMaterial) {
  auto luminance = [](Color32 c) { return (c.r + c.g + c.b) / 3; };
  auto kerb = TextureGenerators::Make("kerb");
  EXPECT_LT(luminance(kerb->GetPixel(0, kerb->Height() / 2)) + 40, luminance(kerb->GetPixel(kerb->Width() / 8, kerb->Height() / 2)))
      << "a dark joint between kerb stones";
  auto pavement = TextureGenerators::Make("pavement");
  EXPECT_LT(luminance(pavement->GetPixel(0, 30)) + 40, luminance(pavement->GetPixel(30, 30))) << "joints between tiles";
  auto arrow = TextureGenerators::Make("arrow");
  EXPECT_EQ(arrow->GetPixel(2, 2).a, 0) << "clear round the arrow";
  EXPECT_EQ(arrow->GetPixel(arrow->Width() / 2, arrow->Height() / 2).a, 255) << "the shaft";
  EXPECT_EQ(arrow->GetPixel(arrow->Width() / 2, arrow->Height() * 3 / 4).a, 255) << "the head";
  EXPECT_EQ(arrow->GetPixel(2, arrow->Height() * 9 / 10).a, 0) << "the head narrows to its tip";
  auto glass = TextureGenerators::Make("glass");
  EXPECT_LT(glass->GetPixel(5, 5).a, 255);
  for (const char* name : {"asphalt", "concrete", "grass"}) {
    SCOPED_TRACE(name);
    auto t = TextureGenerators::Make(name);
    double seam = 0, inside = 0;
    for (int y = 0; y < t->Height(); ++y) {
      // seam adds up the differences between the first and last column, which lie side by side
      // when the texture repeats; inside does the same for two neighbours in the middle.
      seam += std::abs(luminance(t->GetPixel(0, y)) - luminance(t->GetPixel(t->Width() - 1, y)));
      inside += std::abs(luminance(t->GetPixel(t->Width() / 2, y)) - luminance(t->GetPixel(t->Width() / 2 - 1, y)));
    }
    // The limit is twice the inner difference plus 4 levels a row: if the middle columns differ by
    // 3 on average, the edges may differ by just under 10.
    EXPECT_LT(seam, inside * 2.0 + 4.0 * t->Height()) << "the left and right edges meet like neighbouring columns";
  }
}

// --- cameras ---------------------------------------------------------------------------------------

TEST_F(RenderTest, MainCameraPrefersTaggedThenDepth) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera* mirror = MakeCamera("mirror", 5, false);
  EXPECT_EQ(Camera::Main(), mirror) << "any live camera when none is tagged";
  Camera* menu = MakeCamera("menu", 0, true);
  EXPECT_EQ(Camera::Main(), menu) << "tagged wins over a higher untagged depth";
  Camera* garage = MakeCamera("garage", 1, true);
  EXPECT_EQ(Camera::Main(), garage) << "highest tagged depth";
  // From here the candidates are removed one at a time: hiding garage leaves menu, disabling menu
  // leaves the untagged mirror, and showing garage puts it back in front.
  garage->Owner()->Hide();
  EXPECT_EQ(Camera::Main(), menu);
  menu->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), mirror);
  garage->Owner()->Show();
  EXPECT_EQ(Camera::Main(), garage);
  e.Destroy(garage->Owner());
  // A frame is run between Destroy() and the checks, so the destroyed camera is gone. Menu still
  // exists but is disabled, so mirror is the only live one.
  Frames(1);
  EXPECT_EQ(Camera::Main(), mirror);
  EXPECT_EQ(Camera::AllLive().size(), 1u);
}

TEST_F(RenderTest, WorldToScreenAndBackIsLeftHanded) {
  Camera* cam = MakeCamera("cam", 0, true);
  cam->Owner()->GetTransform().SetPosition({0, 2, -10});
  const Vec2 screen(1920, 1080);

  const Vec3 centre = cam->WorldToScreen({0, 2, 0}, screen);
  EXPECT_NEAR(centre.x, 960, 1e-2);
  EXPECT_NEAR(centre.y, 540, 1e-2);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  EXPECT_GT(cam->WorldToScreen({1, 2, 0}, screen).x, 960) << "+x is to the right";
  EXPECT_GT(cam->WorldToScreen({0, 3, 0}, screen).y, 540) << "+y is up the screen";
  EXPECT_LT(cam->WorldToScreen({0, 2, -20}, screen).z, 0) << "behind the camera";
  // At 60 degrees of vertical view, a point tan(30°) * d above the centre sits on the top edge.
  EXPECT_NEAR(cam->WorldToScreen({0, 2 + std::tan(30 * Deg2Rad) * 10, 0}, screen).y, 1080, 0.05);

  // Faces turned to the camera wind counter-clockwise on screen, faces turned away clockwise:
  // the front faces of a default back-face culling set-up.
  const MeshData& box = e.GetService<Meshes>().Get("Box")->Data();
  const Vec3 eye = cam->Owner()->GetTransform().Position();
  for (size_t i = 0; i + 2 < box.indices.size(); i += 3) {
    // The mesh's local positions are used as world positions, as if the box stood unscaled at the
    // origin.
    const Vec3 a = cam->WorldToScreen(box.positions[box.indices[i]], screen);
    const Vec3 b = cam->WorldToScreen(box.positions[box.indices[i + 1]], screen);
    const Vec3 c = cam->WorldToScreen(box.positions[box.indices[i + 2]], screen);
    // Twice the signed area of the triangle on screen. With y up, it is positive for a
    // counter-clockwise winding.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    const bool facing = glm::dot(box.normals[box.indices[i]], eye - box.positions[box.indices[i]]) > 0;
    EXPECT_EQ(area > 0, facing) << "triangle " << i / 3;
  }

  cam->Owner()->GetTransform().SetEulerAngles({10, 30, 0});
  for (Vec2 px : {Vec2(960, 540), Vec2(100, 900), Vec2(1800, 50)}) {
    // Goes from pixel to ray, to a point 25 units along it, and back to a pixel, with the camera
    // turned so that errors in its rotation show as well.
    const Ray ray = cam->ScreenRay(px, screen);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5);
    const Vec3 back = cam->WorldToScreen(ray.At(25), screen);
    EXPECT_NEAR(back.x, px.x, 0.05);
    EXPECT_NEAR(back.y, px.y, 0.05);
  }
  EXPECT_TRUE(Approximately(cam->ScreenRay({960, 540}, screen).direction,
                            cam->Owner()->GetTransform().Forward()));
}

// --- trail and particle renderers ------------------------------------------------------------------

TEST_F(RenderTest, TrailAndParticleRenderersAreTheirOwnKinds) {
  SceneObject* wheel = e.CreateObject("wheel");
  wheel->Add<Renderer>()->mesh = e.GetService<Meshes>().Get("Cylinder");
  auto* skid = e.CreateObject("skid", wheel)->Add<TrailRenderer>();
  auto* smoke = e.CreateObject("smoke", wheel)->Add<ParticleSystem>();
  std::vector<RendererKind> kinds;
  // The search includes wheel itself and lists it before its children, which follow in the order
  // they were added.
  for (Renderer* r : wheel->GetAllInChildren<Renderer>()) kinds.push_back(r->Kind());
  EXPECT_EQ(kinds, (std::vector<RendererKind>{RendererKind::Mesh, RendererKind::Trail, RendererKind::Particles}));

  skid->time = 0.5f;
  // Each frame is 0.125 s, so 0.5 s holds four points: those laid at z = 4, 5, 6 and 7.
  for (int i = 0; i < 8; ++i) {
    wheel->GetTransform().SetPosition({0, 0, static_cast<float>(i)});
    Frames(1);
  }
  EXPECT_EQ(skid->Points().size(), 4u) << "only the last half second stays";
  EXPECT_EQ(skid->Points().back().position, Vec3(0, 0, 7));

  EXPECT_TRUE(smoke->IsEmitting()) << "plays on wake";
  smoke->Stop();
  // The system has been running since it was added, so it is stopped and started again to count
  // the new duration from 0.
  smoke->loop = false;
  smoke->duration = 1.0f;
  smoke->lifetime = 0.5f;
  smoke->Play();
  // Seven frames are 0.875 s of the 1 s duration, the eighth ends it. The last particles live up
  // to 0.5 s more, which is four frames.
  Frames(7);
  EXPECT_TRUE(smoke->IsEmitting());
  Frames(1);
  EXPECT_FALSE(smoke->IsEmitting());
  EXPECT_TRUE(smoke->HasLiveParticles()) << "particles out live their lifetime";
  Frames(4);
  EXPECT_FALSE(smoke->HasLiveParticles());
  EXPECT_FALSE(smoke->IsPlaying());
}

// --- quality and settings --------------------------------------------------------------------------

TEST_F(RenderTest, QualityHasSixLevelsAndClampsBadOnes) {
  auto& q = e.GetService<Quality>();
  EXPECT_EQ(q.LevelCount(), 6);
  EXPECT_EQ(q.Names(), (std::vector<std::string>{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"}));
  const struct {
    int asked, got;
    bool logged;
  } cases[] = {{3, 3, false}, {0, 0, false}, {5, 5, false}, {-1, 0, true}, {6, 5, true}, {42, 5, true}};
  for (const auto& c : cases) {
    // Empties the log so that ErrorCount() covers this row alone; a level out of range is clamped
    // and logged once.
    log::ClearCaptured();
    q.SetLevel(c.asked);
    EXPECT_EQ(q.Level(), c.got) << c.asked;
    EXPECT_EQ(log::ErrorCount(), c.logged ? 1u : 0u) << c.asked;
  }
  q.RaiseLevel();
  EXPECT_EQ(q.Level(), 5);
  q.SetLevel(0);
  q.LowerLevel(false);
  EXPECT_EQ(q.Level(), 0);
  EXPECT_FALSE(q.LastChangeExpensive());

  // The start-of-scene set-up: each of the three lowest levels gets its own cap.
  q.SetLevel(2);
  // The cap is written to whichever level is current, so SetLevel() has to come before it each
  // time. The three values stay with their levels.
  q.SetMaximumLodLevel(0);
  q.SetLevel(1);
  q.SetMaximumLodLevel(1);
  q.SetLevel(0);
  q.SetMaximumLodLevel(2);
  EXPECT_EQ(q.Level(), 0);
  EXPECT_EQ(q.Settings(0).maximumLodLevel, 2);
  EXPECT_EQ(q.Settings(1).maximumLodLevel, 1);
  EXPECT_EQ(q.Settings(2).maximumLodLevel, 0);
  EXPECT_EQ(q.MaximumLodLevel(), 2);

  // The switches outlive level changes.
  q.SetLevel(5);
  EXPECT_EQ(q.AntiAliasing(), 8);
  // A request for 3 becomes 2, not 4. The choice overrides the level's own 8 and goes on doing so
  // after the change to level 4.
  q.SetAntiAliasing(3);
  EXPECT_EQ(q.AntiAliasing(), 2);
  q.SetShadows(false);
  q.SetLevel(4);
  EXPECT_EQ(q.AntiAliasing(), 2);
  EXPECT_FALSE(q.ShadowsEnabled());
  EXPECT_EQ(q.ShadowDistance(), 0.0f);
  q.ClearShadowsSwitch();
  EXPECT_TRUE(q.ShadowsEnabled());
}

TEST_F(RenderTest, CostlyBuffersAreRedoneForExpensiveChangesAndEveryAntiAliasingChoice) {
  auto& q = e.GetService<Quality>();
  struct Case {
    const char* what;
    void (*change)(Quality&);
    bool expensive;
  } cases[] = {
      {"expensive level change", [](Quality& x) { x.SetLevel(2, true); }, true},
      {"cheap level change", [](Quality& x) { x.SetLevel(3, false); }, false},
      {"anti-aliasing choice", [](Quality& x) { x.SetAntiAliasing(4); }, true},
      {"anti-aliasing back to the level's", [](Quality& x) { x.ClearAntiAliasingSwitch(); }, true},
      {"shadow choice", [](Quality& x) { x.SetShadows(true); }, false},
      {"lod cap", [](Quality& x) { x.SetMaximumLodLevel(1); }, false},
  };
  // The rows run in order on one Quality: clearing the anti-aliasing choice follows the row that
  // made it. Both counters are read before the change, so each row is judged by its own step.
  for (const Case& c : cases) {
    const uint64_t version = q.Version(), expensive = q.ExpensiveVersion();
    c.change(q);
    EXPECT_GT(q.Version(), version) << c.what;
    EXPECT_EQ(q.ExpensiveVersion() > expensive, c.expensive) << c.what;
  }
  // A cheap change after the choice leaves it pending for the front end.
  const uint64_t before = q.ExpensiveVersion();
  q.SetAntiAliasing(2);
  // The counter is not taken back by the cheap change, so a front end that compares versions still
  // finds the anti-aliasing work to be done.
  q.SetLevel(1, false);
  EXPECT_GT(q.ExpensiveVersion(), before);
  EXPECT_EQ(q.AntiAliasing(), 2);
  // The shadow choice works at every level: the lowest still has a shadow distance.
  q.SetLevel(0);
  EXPECT_GT(q.ShadowDistance(), 0.0f);
  // A level's render scale stays within a quarter and the whole.
  struct Scale {
    float asked, got;
  } scales[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {0.1f, 0.25f}, {2.0f, 1.0f}};
  for (const Scale& c : scales) {
    q.SetRenderScale(c.asked);
    EXPECT_EQ(q.Current().renderScale, c.got) << c.asked;
  }
  EXPECT_EQ(q.Settings(5).renderScale, 1.0f) << "only the current level's";
}

TEST_F(RenderTest, LodStepIsTheCoarserOfTheCapAndTheDistance) {
  auto& q = e.GetService<Quality>();
  SceneObject* car = e.CreateObject("Car");
  auto* group = car->Add<LodGroup>();
  // The distances are multiplied by the level's bias: 0.7 at level 2 gives 7 m and 28 m, 2 at
  // level 5 gives 20 m and 80 m. So 10.5 m is step 1 at level 2, while at level 5 15 m is step 0
  // and 85 m is step 2.
  group->distances = {10.0f, 40.0f};
  auto* detail = e.CreateObject("Mirror", car)->Add<Renderer>();
  detail->lodStep = 1;
  auto* body = e.CreateObject("Body", car)->Add<Renderer>();
  struct Case {
    int level, cap;
    float distance;
    int step;
  } cases[] = {
      {2, 0, 5.0f, 0},    // near, no cap
      {2, 0, 10.5f, 1},   // past the first distance (bias 0.7: 7 m)
      {5, 0, 15.0f, 0},   // the top level's bias 2 keeps detail to 20 m
      {5, 0, 85.0f, 2},
      {2, 1, 5.0f, 1},    // the cap wins near by
      {0, 2, 5.0f, 2},
      {5, 1, 85.0f, 2},   // the distance wins far off
  };
  for (const Case& c : cases) {
    q.SetLevel(c.level);
    q.SetMaximumLodLevel(c.cap);
    const Vec3 eye(0.0f, 0.0f, c.distance);
    // A part with lodStep 1 drops once the step reaches 1, while one left at the default stays at
    // each step tried here.
    EXPECT_EQ(LodStepOf(*detail, eye, q), c.step) << c.level << " " << c.cap << " " << c.distance;
    EXPECT_EQ(LodDrops(*detail, eye, q), c.step >= 1) << c.level << " " << c.cap << " " << c.distance;
    EXPECT_FALSE(LodDrops(*body, eye, q)) << "a part that is not detail stays";
  }
  // Without a group the cap alone decides; a disabled group too.
  group->SetEnabled(false);
  q.SetLevel(2);
  q.SetMaximumLodLevel(0);
  // 500 m is far past both distances, so the part would drop if the disabled group still counted.
  EXPECT_FALSE(LodDrops(*detail, Vec3(0.0f, 0.0f, 500.0f), q));
  q.SetMaximumLodLevel(1);
  EXPECT_TRUE(LodDrops(*detail, Vec3(0.0f), q));
}

TEST_F(RenderTest, FogVisibilityByMode) {
  auto& rs = e.GetService<RenderSettings>();
  EXPECT_EQ(rs.FogVisibility(1e6f), 1.0f) << "fog off";
  rs.fog = true;
  rs.fogMode = FogMode::Linear;
  rs.fogStart = 100;
  rs.fogEnd = 300;
  EXPECT_EQ(rs.FogVisibility(50), 1.0f);
  // Visibility falls evenly from start to end: (300 - 200) / (300 - 100) = 0.5.
  EXPECT_FLOAT_EQ(rs.FogVisibility(200), 0.5f);
  EXPECT_EQ(rs.FogVisibility(400), 0.0f);
  rs.fogMode = FogMode::Exponential;
  rs.fogDensity = 0.01f;
  // The exponent is density times distance, 0.01 * 100 = 1.
  EXPECT_NEAR(rs.FogVisibility(100), std::exp(-1.0f), 1e-6);
}

}  // namespace
