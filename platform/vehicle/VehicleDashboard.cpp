/*
 * Copies the car's speed, engine speed and gear into the on-screen controls, and reads the speed
 * back out of its label for other code. Refresh does the writing on enable, on frames and on
 * physics steps, skipping controls that are not attached and showing zeros and "N" without a car.
 * DashboardSpeed reaches the dashboard through the static instance, so its answer is as fresh as
 * the last Refresh.
 */
#include "platform/vehicle/VehicleDashboard.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <charconv>
#include <cmath>

namespace engine {

Ref<VehicleDashboard> VehicleDashboard::instance;

CarController* VehicleDashboard::Car() const {
  if (CarController* c = car.Get()) return c;
  return VehicleSceneManager::Get().PlayerCar();
}

void VehicleDashboard::OnEnable() {
  instance = this;
  // Replaces the label's initial text at once, so DashboardSpeed has a real figure before the
  // first frame.
  Refresh();
}

void VehicleDashboard::Refresh() {
  CarController* c = Car();
  const float kmh = c ? c->SpeedKmh() : 0.0f;
  if (Text* label = speedLabel.Get()) {
    std::string text = std::to_string(static_cast<long>(std::lround(kmh)));
    if (label->text != text) label->text = std::move(text);
  }
  const float rpm = c ? c->EngineRpm() : 0.0f;
  if (Text* label = rpmLabel.Get()) label->text = std::to_string(static_cast<long>(std::lround(rpm)));
  if (Slider* bar = rpmBar.Get()) {
    // The range is set before the value, so the new value meets this car's maximum. Without a car
    // the old range stays and the bar goes to 0.
    if (c && bar->MaxValue() != c->MaxEngineRpm()) bar->SetMaxValue(c->MaxEngineRpm());
    bar->SetValue(rpm);
  }
  if (Text* label = gearLabel.Get()) {
    int gear = c ? c->CurrentGear() : 0;
    label->text = gear < 0 ? "R" : gear == 0 ? "N" : std::to_string(gear);
  }
}

int DashboardSpeed() {
  VehicleDashboard* dash = VehicleDashboard::instance.Get();
  if (!dash || !dash->IsLive()) return 0;
  Text* label = dash->speedLabel.Get();
  if (!label) return 0;
  int value = 0;
  const std::string& s = label->text;
  // Reads leading digits only and ignores what follows them; empty text, a leading space or a
  // number too large for int ends in 0.
  auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  return r.ec == std::errc() ? value : 0;
}

namespace {

Text* Label(SceneObject* parent, const char* name, const char* initial, Vec2 at, Vec2 size, float fontSize) {
  SceneObject* o = Eng().CreateObject(name, parent);
  auto* rect = o->Add<UIRect>();
  rect->anchorMin = rect->anchorMax = Vec2(0.5f, 0.0f);
  // With the pivot at the bottom right, `at` is that corner measured from the bottom centre. The
  // speed label at x 60, 260 wide, spans -200 to 60, and its unit starts at 70.
  rect->pivot = Vec2(1.0f, 0.0f);
  rect->anchoredPosition = at;
  rect->sizeDelta = size;
  auto* text = o->Add<Text>(initial);
  text->fontSize = fontSize;
  text->bold = true;
  text->alignment = TextAlignment::MiddleRight;
  return text;
}

}  // namespace

VehicleDashboard* BuildDashboard(SceneObject* canvas) {
  Engine& e = Eng();
  Engine::BuildScope build(e);
  SceneObject* root = e.CreateObject("Dashboard", canvas);
  root->Add<UIRect>()->Stretch();
  auto* dash = root->Add<VehicleDashboard>();
  dash->speedLabel = Label(root, "SpeedLabel", "0", {60.0f, 40.0f}, {260.0f, 120.0f}, 96.0f);
  Label(root, "SpeedUnit", "km/h", {200.0f, 50.0f}, {130.0f, 60.0f}, 36.0f);
  dash->rpmLabel = Label(root, "RpmLabel", "0", {60.0f, 160.0f}, {260.0f, 50.0f}, 32.0f);
  dash->gearLabel = Label(root, "GearLabel", "1", {200.0f, 160.0f}, {130.0f, 50.0f}, 40.0f);
  // rpmBar is left empty here, and Refresh then skips it.
  return dash;
}

void VehicleDashboard::ListReferences(ReferenceList& refs) {
  refs.Add("car", car);
  refs.Add("speedLabel", speedLabel);
  refs.Add("rpmLabel", rpmLabel);
  refs.Add("gearLabel", gearLabel);
  refs.Add("rpmBar", rpmBar);
}

}  // namespace engine
