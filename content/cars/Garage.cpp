/*
 * Turns the loaded garage content into what the engine builds from: templates, materials,
 * textures, car records and the holder object with the catalogue. RegisterCarContent comes first
 * and leaves paint materials and "Paint_" textures under names derived from each car;
 * EnsureGarageHolder later looks them up by those same names while filling the container. The two
 * halves meet only in LoadedContent and in the engine's Materials and Textures services.
 * Templates, catalogue and container entries all follow the order of content.cars, so one index
 * means the same car in each.
 */
#include "content/cars/Garage.h"

#include "garage/Data_Info_Handler.h"
#include "garage/VehicleRecords.h"
#include "garage/Vehicles_Data_Container.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace backlot::content::cars {

namespace {

// The index is not checked here, so it must already be a valid position in colorCodes; both
// callers pass a car record's BodyColor.
engine::Color Code(const GarageContent& content, int index) {
  return Data_Info_Handler::GetColorFromString(content.colorCodes[static_cast<size_t>(index)]);
}

// Only makes the texture: the caller registers it, and tests for null first because a generator
// may give none.
std::shared_ptr<engine::Texture> Generate(const GeneratedTexture& t, std::string name, uint64_t seed) {
  engine::TextureParams params;
  params.primary = t.primary;
  params.secondary = t.secondary;
  params.count = t.count;
  params.seed = seed;
  return engine::TextureGenerators::Make(t.generator, params, std::move(name));
}

// The car's side view in its paint on a clear background, for the garage's icons.
std::shared_ptr<engine::Texture> MakeIcon(const CarDefinition& car, engine::Color paint, std::string name) {
  constexpr int kW = 192, kH = 96;
  // Copied so that the painting lambda captures values and keeps no reference to the car
  // definition, whenever the texture calls it.
  const CarLook look = car.look;
  return std::make_shared<engine::Texture>(std::move(name), kW, kH, [look, paint](engine::Texture& t) {
    // The length alone sets the scale: the car fills 86% of the width, so a 4 m car gets 165.12 /
    // 4 = 41.28 pixels per metre and 7% stays free at each end.
    const float scale = kW * 0.86f / look.length;  // pixels per metre
    const float cx = kW * 0.5f, ground = kH * 0.14f;
    auto px = [&](float z) { return cx + z * scale; };
    // Heights grow with the row number, so row 0 is the bottom of the picture and the ground lies
    // 13.44 pixels above it.
    auto py = [&](float y) { return ground + y * scale; };
    const engine::Color32 body = engine::Color32::From(paint);
    const engine::Color32 glass{40, 52, 66, 255}, tyre{24, 24, 26, 255}, rim{150, 154, 160, 255}, clear{0, 0, 0, 0};
    // The heights stack up from the ground: ride height 0.2, lower body 0.4, upper body 0.3 and
    // cabin 0.5 put the waist at 0.9 m and the roof at 1.4 m.
    const float archTop = look.rideHeight + look.lowerHeight, waist = archTop + look.upperHeight, roof = waist + look.cabinHeight;
    const float cabinFront = look.cabinOffset + look.cabinLength * 0.5f, cabinRear = look.cabinOffset - look.cabinLength * 0.5f;
    const float r = 0.36f;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        engine::Color32 c = clear;
        // Tests the centre of the pixel rather than its corner, which keeps the shape from
        // shifting by half a pixel.
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        if (fx >= px(-look.length * 0.5f) && fx <= px(look.length * 0.5f) && fy >= py(look.rideHeight) && fy <= py(waist)) c = body;
        // The cabin narrows towards the roof.
        if (fy > py(waist) && fy <= py(roof)) {
          // Runs from 0 at the waist to 1 at the roof. The enclosing test only passes when the
          // roof is above the waist, so the divisor cannot be zero.
          float t01 = (fy - py(waist)) / (py(roof) - py(waist));
          // Each end moves in by up to 22% of the cabin length: halfway up a 2 m cabin that is
          // 0.22 m. Above 88% of the height the body colour replaces the glass and forms the roof
          // panel.
          float inset = look.cabinLength * 0.22f * t01;
          if (fx >= px(cabinRear + inset) && fx <= px(cabinFront - inset)) c = t01 > 0.88f ? body : glass;
        }
        // The wheels come last so that they cover the body. Their centres sit one radius above the
        // ground, which makes them touch it, and the inner 62% of the radius is rim.
        for (float axle : {look.wheelbase * 0.5f, -look.wheelbase * 0.5f}) {
          float dx = (fx - px(axle)) / scale, dy = (fy - py(r)) / scale;
          float d = std::sqrt(dx * dx + dy * dy);
          if (d <= r) c = d <= r * 0.62f ? rim : tyre;
        }
        t.SetPixel(x, y, c);
      }
    }
  });
}

// Everything is fetched by name with GetOrCreate, so the names here must agree with those used by
// the code that asks for the same materials later.
void MakeMaterials(engine::Engine& e, const GarageContent& content) {
  auto& materials = e.GetService<engine::Materials>();
  auto& textures = e.GetService<engine::Textures>();
  for (const CarDefinition& car : content.cars) {
    auto paint = materials.GetOrCreate(BodyMaterialName(car));
    paint->SetColor(Code(content, static_cast<int>(car.record.BodyColor)));
    paint->SetMetallic(0.35f);
    paint->SetSmoothness(0.82f);
    if (car.defaultTexture) {
      // The seed comes from the car's name, not its place in the list, so reordering the cars does
      // not change it. MakeContainerEntries finds the texture again under this exact "Paint_"
      // name.
      auto texture = Generate(*car.defaultTexture, "Paint_" + car.record.name, std::hash<std::string>{}(car.record.name));
      if (texture) textures.Register(texture);
      paint->SetMainTexture(texture);
    }
  }
  auto rim = materials.GetOrCreate(kRimMaterial);
  rim->SetColor(content.rimColor);
  rim->SetMetallic(0.9f);
  rim->SetSmoothness(0.75f);
  auto tyre = materials.GetOrCreate(kTyreMaterial);
  tyre->SetColor(content.tireColor);
  tyre->SetSmoothness(0.15f);
  // The shared tyre material starts with the first tyre's pattern and normal map; with an empty
  // list it keeps just its colour and smoothness.
  if (!content.tires.empty()) {
    tyre->SetMainTexture(textures.Get(content.tires[0].pattern));
    tyre->EnableKeyword("_NORMALMAP");
    tyre->SetTexture(engine::Material::BumpMap, textures.Get(content.tires[0].normalMap));
  }
  materials.GetOrCreate("CarTrim")->SetColor({0.09f, 0.09f, 0.1f, 1});
  auto glass = materials.GetOrCreate("CarGlass");
  // The alpha of 0.72 goes with the transparent blend set on the next line; change them together.
  glass->SetColor({0.08f, 0.12f, 0.16f, 0.72f});
  glass->SetBlend(engine::BlendMode::Transparent);
  glass->SetSmoothness(0.95f);
  auto chrome = materials.GetOrCreate("Chrome");
  chrome->SetColor({0.82f, 0.84f, 0.87f, 1});
  chrome->SetMetallic(1.0f);
  chrome->SetSmoothness(0.9f);
  materials.GetOrCreate("WheelHole")->SetColor({0.05f, 0.05f, 0.06f, 1});
  auto head = materials.GetOrCreate("HeadLamp");
  head->SetColor({1.0f, 0.97f, 0.85f, 1});
  head->SetShading(engine::Shading::Unlit);
  // The brake lamps (shown while braking) are lit lenses that glow: the emission is added unlit.
  auto brake = materials.GetOrCreate("BrakeLamp");
  brake->SetColor({0.6f, 0.05f, 0.04f, 1});
  brake->SetSmoothness(0.85f);
  brake->EnableKeyword("_EMISSION");
  brake->SetColor("_EmissionColor", {0.85f, 0.06f, 0.04f, 1});
  materials.GetOrCreate("TailLamp")->SetColor({0.45f, 0.04f, 0.04f, 1});
  // The reverse lamps (shown while in reverse) glow white.
  auto reverse = materials.GetOrCreate("ReverseLamp");
  reverse->SetColor({0.85f, 0.85f, 0.82f, 1});
  reverse->SetSmoothness(0.85f);
  reverse->EnableKeyword("_EMISSION");
  reverse->SetColor("_EmissionColor", {0.8f, 0.8f, 0.76f, 1});
  auto smoke = materials.GetOrCreate("TyreSmoke");
  smoke->SetColor({0.85f, 0.85f, 0.85f, 0.4f});
  smoke->SetBlend(engine::BlendMode::Transparent);
}

std::shared_ptr<GarageData> MakeCatalogue(const GarageContent& content) {
  auto garage = std::make_shared<GarageData>();
  for (const CarDefinition& car : content.cars) garage->Cars.push_back({car.templateName});
  for (const WheelDefinition& w : content.wheels) garage->wheels.push_back({{w.templateName}, w.price});
  // The order must match content.colorCodes, which Code also indexes by BodyColor: position 3
  // fills GoldColorValue here and paints a car whose BodyColor is 3. Moving one entry would make
  // the catalogue disagree with the paint.
  std::string* codes[] = {&garage->BlackColorValue, &garage->WhiteColorValue, &garage->GrayColorValue,
                          &garage->GoldColorValue,  &garage->GreenColorValue, &garage->RedColorValue,
                          &garage->OrangeColorValue, &garage->BlueColorValue, &garage->YellowColorValue};
  for (size_t i = 0; i < 9; ++i) *codes[i] = content.colorCodes[i];
  return garage;
}

// Builds one entry per car, in content order. Textures already registered under the expected name
// are reused, so building a second holder on the same engine does not generate them again.
std::vector<Vehicle> MakeContainerEntries(engine::Engine& e, const GarageContent& content) {
  auto& materials = e.GetService<engine::Materials>();
  auto& textures = e.GetService<engine::Textures>();
  std::vector<Vehicle> out;
  for (size_t i = 0; i < content.cars.size(); ++i) {
    const CarDefinition& car = content.cars[i];
    Vehicle v;
    v.Name = car.record.VehicleName;
    v.icon_PNG = fmt::format("Icon_{}", car.templateName);
    if (!textures.Has(v.icon_PNG))
      textures.Register(MakeIcon(car, Code(content, static_cast<int>(car.record.BodyColor)), v.icon_PNG));
    v.BodyMaterial = materials.GetOrCreate(BodyMaterialName(car));
    v.SmokeMaterial = materials.GetOrCreate("TyreSmoke");
    v.RimMaterial = materials.GetOrCreate(kRimMaterial);
    v.NeonMaterial = materials.GetOrCreate("Neon_" + car.record.name);
    // MakeMaterials registers no texture when the generator gives none, so the name is tested
    // before it is fetched and the entry gets null instead.
    if (car.defaultTexture) v.defaultTexture = textures.Has("Paint_" + car.record.name) ? textures.Get("Paint_" + car.record.name) : nullptr;
    for (size_t k = 0; k < car.vinyls.size(); ++k) {
      std::string name = fmt::format("Vinyl_{}_{}", car.record.name, k);
      std::shared_ptr<engine::Texture> texture = textures.Has(name) ? textures.Get(name) : nullptr;
      if (!texture) {
        // Gives each vinyl its own seed while a car has at most 31 of them: car 0 uses 1 to 31,
        // car 1 starts at 32.
        texture = Generate(car.vinyls[k], name, i * 31 + k + 1);
        if (texture) textures.Register(texture);
      }
      // A null texture is added too, so that position k in this list still stands for
      // car.vinyls[k].
      v.Vinyls.push_back(texture);
    }
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

void RegisterCarContent(engine::Engine& e) {
  const GarageContent& content = LoadedContent();
  // The lambda captures the index by value, because the template is built after the loop has moved
  // on.
  for (size_t i = 0; i < content.cars.size(); ++i)
    e.RegisterTemplate(content.cars[i].templateName, [i](engine::SceneObject& root) { BuildCarTemplate(root, static_cast<int>(i)); });
  // Each lambda holds its own copy of the wheel definition and so does not depend on the content
  // list.
  for (const WheelDefinition& w : content.wheels)
    e.RegisterTemplate(w.templateName, [w](engine::SceneObject& root) { BuildWheelTemplate(root, w); });
  auto& records = e.GetService<VehicleRecords>();
  // Fills the records only when there are none, so records already present keep their values and
  // are not duplicated.
  if (records.Count() == 0)
    for (const CarDefinition& car : content.cars) records.Add(car.record);
  MakeMaterials(e, content);
}

engine::SceneObject* EnsureGarageHolder() {
  // A handler whose owner is being destroyed is passed over, since returning it would hand out an
  // object about to vanish.
  if (auto handler = Data_Info_Handler::instance; handler && !handler->Owner()->IsBeingDestroyed()) return handler->Owner();
  engine::Engine& e = engine::Eng();
  // Falls back to a search by name among the kept scene's roots, which finds a holder even when
  // the static instance does not lead to one.
  for (auto& root : e.KeptScene().Roots())
    if (root->Name() == "Data_Info_Handler" && !root->IsBeingDestroyed()) return root.get();

  const GarageContent& content = LoadedContent();
  engine::SceneObject* holder = e.CreateObject("Data_Info_Handler");
  auto* handler = holder->Add<Data_Info_Handler>();
  handler->garageData = MakeCatalogue(content);
  handler->PathName = content.PathName;
  auto& textures = e.GetService<engine::Textures>();
  handler->tires.tireMaterial = e.GetService<engine::Materials>().GetOrCreate(kTyreMaterial);
  // Both lists grow together, so one tyre index picks a pattern and the normal map that belongs to
  // it.
  for (const TirePattern& p : content.tires) {
    handler->tires.TireTextures.push_back(textures.Get(p.pattern));
    handler->tires.TireNormalMap.push_back(textures.Get(p.normalMap));
  }
  engine::SceneObject* containerObject = e.CreateObject("Vehicles_Data_Container", holder);
  containerObject->Add<Vehicles_Data_Container>()->vehicle = MakeContainerEntries(e, content);
  return holder;
}

}  // namespace backlot::content::cars
