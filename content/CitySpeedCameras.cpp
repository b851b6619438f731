/*
 * Builds the city's speed cameras and the screens that go with them. Each camera in the layout
 * gets a pole, a sign and a trigger volume across the lanes of one direction; then the failure
 * banner, the flash and the reward panel that the Gameplay_Handler already holds are fitted out. A
 * camera's parts are placed from its origin on the lane, with local +z the way the cars drive and
 * +x to their right, so its distance from the road's middle decides where pole and volume go.
 * SpeedCameraStretches uses the same distance to find the road's middle line.
 */
#include "content/CitySpeedCameras.h"

#include "content/ArtKit.h"
#include "content/UiKit.h"
#include "modes/Gameplay_Handler.h"
#include "modes/SpeedCamFailedAnimHandler.h"
#include "modes/SpeedCameraTrigger.h"
#include "modes/enableCurrentSpeed.h"
#include "modes/enableRequiredSpeed.h"
#include "modes/flashScript.h"
#include "modes/resetAnimation.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/tween/KeyedAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/WorldText.h"

#include <fmt/format.h>

#include <cmath>

namespace backlot::content {

using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float kPoleHeight = 5.2f;     // m above the pavement
constexpr float kPoleFromKerb = 1.4f;   // m onto the pavement
constexpr Vec3 kSignSize{3.2f, 1.7f, 0.14f};
constexpr float kVolumeDepth = 4.0f;    // m along the road: a car at 200 km/h is inside for several steps
constexpr float kVolumeHeight = 4.0f;

Vec3 Ahead(float yawDegrees) {
  return {std::sin(yawDegrees * engine::Deg2Rad), 0.0f, std::cos(yawDegrees * engine::Deg2Rad)};
}

// m from the road's middle line to the camera's origin, to its right (the driving line, an eighth
// of the road's width in from the middle), found from the street line under it.
float OffMiddle(const CityLayout& l, const CitySpeedCamera& cam) {
  const Vec3 ahead = Ahead(cam.yaw);
  // Only lines that run the way the cars drive are searched, so a cross street under the camera is
  // not taken for its road.
  const bool alongZ = std::abs(ahead.z) >= std::abs(ahead.x);
  for (const StreetLine& s : alongZ ? StreetLinesX(l) : StreetLinesZ(l)) {
    const float across = alongZ ? cam.position.x - s.at : cam.position.z - s.at;
    // The signs make right positive for each heading: right of +z is +x, and right of +x is -z. A
    // camera heading +z at x = -82.25 on a 22 m avenue centred on -85 gives 2.75.
    if (std::abs(across) <= 0.5f * s.width) return alongZ ? across * (ahead.z > 0.0f ? 1.0f : -1.0f) : across * (ahead.x > 0.0f ? -1.0f : 1.0f);
  }
  return 0.0f;
}

SceneObject* Part(SceneObject* parent, std::string name, Vec3 at, Vec3 size, art::Surface surface) {
  SceneObject* o = engine::Eng().CreateObject(std::move(name), parent);
  o->GetTransform().SetLocalPosition(at);
  auto* r = o->Add<engine::Renderer>();
  // The size goes into the mesh and the transform's scale is left alone, so the sign's text lines
  // can be placed in metres.
  r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(engine::MeshKind::Box, size);
  r->sharedMaterials = {art::Material(surface)};
  return o;
}

// y counts from the sign's middle. No text is set here; Camera hands both lines to the trigger.
engine::WorldText* SignLine(SceneObject* sign, const char* name, float y, float height, bool bold) {
  SceneObject* o = engine::Eng().CreateObject(name, sign);
  // Just in front of the face the drivers see (the sign's -z side: they look along +z).
  o->GetTransform().SetLocalPosition({0.0f, y, -0.5f * kSignSize.z - 0.02f});
  auto* t = o->Add<engine::WorldText>();
  t->lineHeight = height;
  t->maxWidth = kSignSize.x - 0.3f;
  t->bold = bold;
  return t;
}

// One camera: its origin on the lane, facing the way the cars drive.
void Camera(SceneObject* parent, int index, const CitySpeedCamera& cam, const CityLayout& l) {
  engine::Engine& e = engine::Eng();
  SceneObject* root = e.CreateObject(fmt::format("SpeedCamera_{}", index), parent);
  root->GetTransform().SetLocalPose(cam.position, engine::FromEuler({0.0f, cam.yaw, 0.0f}));
  const float half = RoadHalfWidthAt(l, cam.position), offMiddle = OffMiddle(l, cam);
  // The kerb's local x: a half-width of 11 with the origin 2.75 off the middle puts it at 8.25,
  // and the pole at 9.65.
  const float kerb = half - offMiddle;
  const float poleX = kerb + kPoleFromKerb, ground = l.kerbHeight;

  SceneObject* pole = Part(root, "Pole", {poleX, ground + 0.5f * kPoleHeight, 0.0f}, {0.2f, kPoleHeight, 0.2f}, art::Surface::Metal);
  pole->Add<engine::BoxCollider>(Vec3(0.3f, kPoleHeight, 0.3f));
  // The head leans out over the lane, its lens towards the drivers.
  Part(root, "CameraHead", {poleX - 0.5f, ground + kPoleHeight - 0.2f, -0.15f}, {0.5f, 0.4f, 0.8f}, art::Surface::Concrete);
  Part(root, "Lens", {poleX - 0.5f, ground + kPoleHeight - 0.2f, -0.57f}, {0.26f, 0.26f, 0.05f}, art::Surface::Glass);
  // The lower edge hangs 2.75 m above the pavement, and the 3.2 m width reaches 0.2 m past the
  // kerb over the road.
  SceneObject* sign = Part(root, "Sign", {poleX, ground + kPoleHeight - 1.6f, -0.15f}, kSignSize, art::Surface::SignBlue);
  engine::WorldText* rewardText = SignLine(sign, "RewardText", 0.38f, 0.5f, false);
  engine::WorldText* requiredText = SignLine(sign, "RequiredSpeedText", -0.34f, 0.62f, true);

  // Across the lanes of its direction: from the road's middle line to the kerb.
  SceneObject* volume = e.CreateObject("SpeedCameraTrigger", root);
  // The box is centred relative to the lane, not the road: with 11 and 2.75 its centre is at 2.75
  // and it spans -2.75 to 8.25, leaving out the half of the road that drives the other way.
  volume->Add<engine::BoxCollider>(Vec3(half, kVolumeHeight, kVolumeDepth), Vec3(0.5f * half - offMiddle, 0.5f * kVolumeHeight, 0.0f))
      ->SetTrigger(true);
  auto* trigger = volume->Add<SpeedCameraTrigger>();
  trigger->Parent = root;
  trigger->RewardText = rewardText;
  trigger->RequiredSpeedText = requiredText;
  trigger->reward = cam.reward;
  // requiredKmh is the least speed a pass needs, whatever the name of the field that takes it.
  trigger->MaxSpeed = cam.requiredKmh;

  SceneObject* runUp = e.CreateObject("RunUp", root);
  // The layout reader refuses a camera without road for this distance behind it, so the point lies
  // on the road.
  runUp->GetTransform().SetLocalPosition({0.0f, 0.05f, -kSpeedCamRunUp});
}

// --- the screens -----------------------------------------------------------------------------------

using engine::KeyedClip;
using engine::KeyedProperty;

void FailureBanner(Gameplay_Handler& c) {
  SceneObject* banner = c.SpeedCamFailedAnim.Get();
  if (!banner) return;
  auto group = [banner](const char* name, const char* caption, engine::Text* value) {
    SceneObject* g = ui::MakeFill(banner, name);
    ui::MakeLabel(g, "Caption", caption, ui::text_size::Body, ui::At({0.3f, 0.5f}, {}, {360.0f, 90.0f}), ui::palette::Text, true);
    if (value) {
      // The handler's own text object moves into the group, so the value shows and hides together
      // with its caption.
      value->Owner()->SetParent(g, false);
      if (auto* r = value->Owner()->Get<engine::UIRect>()) {
        r->SetAnchors({0.75f, 0.5f}, {0.75f, 0.5f});
        r->anchoredPosition = {};
      }
    }
    return g;
  };
  SceneObject* warning = ui::MakeFill(banner, "WarningText");
  ui::MakeLabel(warning, "Caption", "SPEED CAMERA: TOO SLOW!", ui::text_size::Body, ui::Centered({}, {700.0f, 90.0f}),
                ui::palette::Text, true);
  SceneObject* current = group("CurrentSpeed", "YOUR SPEED", c.SpeedCamCurrentSpeedText.Get());
  SceneObject* required = group("RequiredSpeed", "REQUIRED", c.SpeedCamRequiredSpeedText.Get());
  // Both start hidden, so the warning stands alone until the clip's events at 1 s and 2 s.
  current->Hide();
  required->Hide();

  auto* handler = banner->Add<SpeedCamFailedAnimHandler>();
  handler->WarningText = warning;
  handler->CurrentSpeed = current;
  handler->RequiredSpeed = required;
  banner->Add<enableCurrentSpeed>();
  banner->Add<enableRequiredSpeed>();
  banner->Add<resetAnimation>();
  // Drops in from above the screen's top edge, then steps through its three lines.
  auto* anim = banner->Add<engine::KeyedAnimation>();
  KeyedClip clip;
  clip.name = "SpeedCamFailed";
  clip.length = 3.0f;
  // The resting place is read from the banner as it stands now, so the banner must already be
  // where it should end up; the drop starts 260 above that.
  const engine::Vec2 at = banner->Get<engine::UIRect>() ? banner->Get<engine::UIRect>()->anchoredPosition : engine::Vec2(0.0f);
  clip.tracks.push_back({"", KeyedProperty::AnchoredPosition, {{0.0f, Vec3(at.x, at.y + 260.0f, 0.0f)}, {0.3f, Vec3(at.x, at.y, 0.0f)}}});
  // The last event falls on the clip's end, so the length and the event times have to change
  // together.
  clip.events = {{1.0f, "EnableCurrentSpeed"}, {2.0f, "EnableRequiredSpeed"}, {3.0f, "ResetAnim"}};
  anim->clips.push_back(std::move(clip));
}

void Flash(Gameplay_Handler& c) {
  engine::Image* flash = c.FlashScreen.Get();
  if (!flash) return;
  SceneObject* o = flash->Owner();
  o->Add<flashScript>();
  auto* anim = o->Add<engine::KeyedAnimation>();
  anim->unscaledTime = true;  // it fades while a pass freezes the game
  KeyedClip clip;
  clip.name = "Flash";
  clip.length = 0.3f;
  // Read once, while the clip is built: the fade starts from the alpha the image has at this
  // moment, and from 0 there would be nothing to fade.
  const float alpha = flash->color.a;
  clip.tracks.push_back({"", KeyedProperty::Alpha, {{0.0f, Vec3(alpha)}, {0.3f, Vec3(0.0f)}}});
  clip.events = {{0.3f, "DisableFlash"}};
  anim->clips.push_back(std::move(clip));
}

void SuccessPanel(Gameplay_Handler& c) {
  SceneObject* panel = c.SpeedCamSuccessPanel.Get();
  if (!panel) return;
  ui::MakeLabel(panel, "Caption", "SPEED CAMERA REWARD", ui::text_size::Body, ui::Centered({}, {560.0f, 80.0f}), ui::palette::Text);
  engine::Button* go = ui::MakeButton(panel, "SpeedCamSuccess_Continue", "CONTINUE", ui::Centered({}, ui::kButtonSize));
  ui::OnClick(*go, &c, &Gameplay_Handler::SpeedCamSuccess_Continue);
  // Pops in on real time: the game behind it is frozen.
  auto* anim = panel->Add<engine::KeyedAnimation>();
  anim->unscaledTime = true;
  KeyedClip clip;
  clip.name = "PopIn";
  clip.length = 0.25f;
  clip.tracks.push_back({"", KeyedProperty::LocalScale, {{0.0f, Vec3(0.6f, 0.6f, 1.0f)}, {0.25f, Vec3(1.0f)}}});
  anim->clips.push_back(std::move(clip));
}

}  // namespace

// Call this once per handler, as each call adds the screens' components and labels again. The
// screens are fitted out even when the layout has no cameras.
void AddSpeedCameras(Gameplay_Handler& city, SceneObject* parent, const CityLayout& layout) {
  for (size_t i = 0; i < layout.speedCameras.size(); ++i) Camera(parent, static_cast<int>(i), layout.speedCameras[i], layout);
  FailureBanner(city);
  Flash(city);
  SuccessPanel(city);
}

std::vector<RoadStretch> SpeedCameraStretches(const CityLayout& layout) {
  std::vector<RoadStretch> out;
  for (const CitySpeedCamera& cam : layout.speedCameras) {
    const Vec3 ahead = Ahead(cam.yaw);
    const float half = RoadHalfWidthAt(layout, cam.position);
    const Vec3 right(ahead.z, 0.0f, -ahead.x);
    // Steps back from the lane to the road's middle line. Heading -z at x = -87.75, right is -x
    // and the offset is 2.75, which gives -85.
    const Vec3 middle = cam.position - right * OffMiddle(layout, cam);
    // The stretch is 450 m long, and half reaches from its middle line to the kerb on either side.
    out.push_back({middle - ahead * kSpeedCamRunUp, middle + ahead * kSpeedCamRunOn, half});
  }
  return out;
}

}  // namespace backlot::content
