/*
 * Runs the customisation options: a press changes the look of the shown car, leaves the chosen
 * index and price in Data_Handler, and compares the choice with the car's record to show or hide
 * the buy buttons. Data_Handler buys from those stored values, so a preview has to come before its
 * purchase. The rim, tyre and width previews also share WheelIsChanged and WidthIsChanged on
 * Garage_Customization, and hide their buttons only when the other flag is clear. Rim colour is
 * the exception, with no price or buttons of its own. CarOptionButtons works apart from this and
 * fits the option buttons to the shown car's lists.
 */
#include "garage/CustomizationPreviews.h"

#include "garage/Data_Handler.h"
#include "garage/Data_Info_Handler.h"
#include "garage/GarageData.h"
#include "garage/Garage_Customization.h"
#include "garage/TireWidth.h"
#include "garage/VehicleCustomization.h"
#include "garage/VehicleDataManager.h"
#include "garage/Vehicles_Data_Container.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "shell/Manu_Handler.h"
#include "shell/PrefKeys.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace backlot {

engine::Ref<ApplyTireWidth> ApplyTireWidth::instance;

namespace {

// The id RestartPriceAnimation searches by; the tweens on the price labels have to carry the same
// one.
constexpr const char* kPriceAnimation = "PriceAnimation";

// Checked access for option indexes. The sign is tested before the cast to size_t, because -1
// would become a huge number. With four entries, 0 to 3 pass and 4 throws. The result refers into
// the list itself, so it must not be kept across a change to the list.
template <typename List>
auto& At(List& list, int index, const char* what) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range(fmt::format("{} index {} is outside its list ({} entries)", what, index, list.size()));
  return list[static_cast<size_t>(index)];
}

// This getter and the three after it turn a missing object into an exception, so a handler ends at
// that step instead of using a null. What the handler did before that step stays done.
Garage_Customization& Garage() {
  Garage_Customization* g = Garage_Customization::instance.Get();
  if (!g) throw std::runtime_error("no customisation controller in this scene");
  return *g;
}

Data_Handler& Purchases() {
  Data_Handler* h = Data_Handler::instance.Get();
  if (!h) throw std::runtime_error("no purchase handler in this scene");
  return *h;
}

// Tests the record as well as the manager, so callers can use data without checking it again.
VehicleDataManager& CurrentCar() {
  VehicleDataManager* m = VehicleDataManager::instance.Get();
  if (!m || !m->data) throw std::runtime_error("no car is shown");
  return *m;
}

const GarageData& Catalogue() {
  Data_Info_Handler* h = Data_Info_Handler::instance.Get();
  if (!h || !h->garageData) throw std::runtime_error("no garage catalogue");
  return *h->garageData;
}

// A pair of the menu's buy and video (or remove) buttons, shown or hidden together.
void Buttons(bool show, std::initializer_list<engine::Ref<engine::SceneObject> Manu_Handler::*> fields) {
  // A scene without the menu is no error here: the preview and its price go on without buttons.
  Manu_Handler* menu = Manu_Handler::instance.Get();
  if (!menu) return;
  for (auto field : fields)
    if (engine::SceneObject* o = (menu->*field).Get()) o->SetActive(show);
}

// A label that is not set is skipped, so the price kept in Data_Handler does not depend on the
// screen having one.
void SetPrice(const engine::Ref<engine::Text>& text, int price) {
  if (engine::Text* t = text.Get()) t->text = std::to_string(price);
}

void RestartPriceAnimation(const engine::Ref<engine::Text>& text) {
  if (engine::Text* t = text.Get()) engine::TweenAnimation::RestartAllById(t->Owner(), kPriceAnimation);
}

// Any level other than 0, 1 or 2 gets ScaleLevel_3. ChangeWidth lets only 0 to 3 through, so from
// there the default case means 3.
const engine::Vec3& ScaleLevel(const VehicleDataManager& m, int level) {
  switch (level) {
    case 0: return m.ScaleLevel_0;
    case 1: return m.ScaleLevel_1;
    case 2: return m.ScaleLevel_2;
    default: return m.ScaleLevel_3;
  }
}

}  // namespace

// --- shared --------------------------------------------------------------------------------------

VehicleData& CustomizationOption::TakeRecord() {
  // Shares the record instead of copying it: a write through the returned reference changes the
  // shown car's own record, which ChangeWheels relies on. Taken again at each call, because
  // another car may be shown since the last press.
  vehicleData = CurrentCar().data;
  return *vehicleData;
}

void CustomizationOption::ListReferences(engine::ReferenceList& refs) { refs.Add("btn", btn); }

// --- paint ---------------------------------------------------------------------------------------

void ApplyBodyPaint::OnStart() {
  // Without a button there is no listener, but the handler can still be reached by the name
  // BindHandlers gives it.
  if (btn) btn->onClick.AddListener(this, [this] { GetPaintValue(); });
}

void ApplyBodyPaint::GetPaintValue() {
  Garage_Customization& garage = Garage();
  const int type = static_cast<int>(paintType);
  // For a value outside the paints the block is skipped, and Paint_index and Color_Value keep what
  // they held; the offer below is then made for that earlier choice.
  if (type >= 0 && type < kBodyColorCount) {
    // A paint with no code in the catalogue leaves the body's colour alone but still gets its
    // name, its tick and its offer.
    if (const std::string* code = Catalogue().ColorCode(type)) garage.PaintPanel_ApplyPaint(*code);
    Color_Value = std::string(Name(static_cast<BodyColorValue>(type)));
    garage.ApplyColorTickImage(type);
    Paint_index = type;
  }
  const VehicleData& record = TakeRecord();
  // While a vinyl is on, no paint is the car's: every paint is for sale.
  const bool owned = !record.vinylIsApplied && record.SavedColor_index == Paint_index;
  // With SavedColor_index 5 and no vinyl, paint 5 hides both buttons and paint 2 shows them. With
  // a vinyl on, paint 5 shows them too.
  Buttons(!owned, {&Manu_Handler::SaveColorData_Btn, &Manu_Handler::UnlockPaintReward_btn});
  Data_Handler& purchases = Purchases();
  purchases.PaintPrice = Price;
  SetPrice(garage.ShowColorsPrice_Txt, Price);
  RestartPriceAnimation(garage.ShowColorsPrice_Txt);
  garage.PlayClick();
  // Data_Handler::ApplyPaint finds the colour by this text and not by an index, so it has to be
  // exactly what Name() returns for a paint.
  purchases.Color_Value = Color_Value;
}

void ApplyBodyPaint::BindHandlers(engine::HandlerTable& table) { table.Add("GetPaintValue", &ApplyBodyPaint::GetPaintValue); }

// --- vinyls --------------------------------------------------------------------------------------

void ApplyBodyVisuals::OnStart() {
  if (btn) btn->onClick.AddListener(this, [this] { ApplyVisuals(); });
}

// Works on the body material of the container's entry, found through the stored car id, while the
// offer is judged by the record of VehicleDataManager. Both have to stand for the same car.
void ApplyBodyVisuals::ApplyVisuals() {
  Garage_Customization& garage = Garage();
  Vehicles_Data_Container* container = Vehicles_Data_Container::instance.Get();
  if (!container) throw std::runtime_error("no car container");
  Vehicle& entry = container->Entry(StoredCarIndex(keys::PlayerVehicleID, container->vehicle.size()));
  if (!entry.BodyMaterial) throw std::runtime_error(fmt::format("car '{}' has no body material", entry.Name));
  // Looked up before the material is touched, so an index outside the list throws with the car's
  // look unchanged.
  auto& vinyl = At(entry.Vinyls, Vinyls_index, "vinyl");
  // A colour left on the material by a paint would tint the vinyl's texture; white leaves it as
  // drawn.
  entry.BodyMaterial->SetColor(engine::Color::White);
  entry.BodyMaterial->SetMainTexture(vinyl);
  Data_Handler& purchases = Purchases();
  purchases.VinylsIndex = Vinyls_index;
  const VehicleData& record = TakeRecord();
  // The index alone is not enough: buying a paint clears vinylIsApplied but leaves
  // SavedVinyl_index, and the vinyl that was replaced must be for sale again.
  const bool owned = record.vinylIsApplied && Vinyls_index == record.SavedVinyl_index;
  Buttons(!owned, {&Manu_Handler::SaveVinylsData_Btn, &Manu_Handler::UnlockVinylsReward_btn});
  purchases.VinylsPrice = Price;
  SetPrice(garage.ShowVinylsPrice_Txt, Price);
  RestartPriceAnimation(garage.ShowVinylsPrice_Txt);
  garage.PlayClick();
}

void ApplyBodyVisuals::BindHandlers(engine::HandlerTable& table) { table.Add("ApplyVisuals", &ApplyBodyVisuals::ApplyVisuals); }

// --- rim colour ----------------------------------------------------------------------------------

void ApplyRimPaint::OnStart() {
  if (btn) btn->onClick.AddListener(this, [this] { GetPaintValue(); });
}

void ApplyRimPaint::GetPaintValue() {
  Garage_Customization& garage = Garage();
  const int type = static_cast<int>(paintType);
  if (type >= 0 && type < kBodyColorCount) {
    if (const std::string* code = Catalogue().ColorCode(type)) garage.RimsPanel_ApplyRimPaint(*code);
    garage.ApplyRimColorTickImage(type);
    // Set only for a valid colour, so with a paintType outside the range the lines below store the
    // previous choice again.
    index = type;
  }
  // Stored at once; bought with the rims, so no price and no button change.
  engine::Prefs().Set(keys::RimColorIndex, index);
  // Data_Handler::ApplyWheels copies this into the record when rims are bought; until then the
  // record keeps its old rim colour.
  Purchases().RimPaintIndex = index;
  garage.PlayClick();
}

void ApplyRimPaint::BindHandlers(engine::HandlerTable& table) { table.Add("GetPaintValue", &ApplyRimPaint::GetPaintValue); }

// --- rims ----------------------------------------------------------------------------------------

void ApplyWheels::OnStart() {
  if (btn) btn->onClick.AddListener(this, [this] { ChangeWheels(); });
}

// Puts the chosen rim on the shown car and sets the offer. The catalogue lookup comes before any
// change, so a bad wheel_index throws while the record and the fitted wheels are still as they
// were.
void ApplyWheels::ChangeWheels() {
  Garage_Customization& garage = Garage();
  VehicleDataManager& car = CurrentCar();
  const TemplateRef wheel = At(Catalogue().wheels, wheel_index, "rim").wheel;
  VehicleData& record = TakeRecord();
  record.SelectedWheel = wheel;  // in memory only
  // ChangeWidth walks this list, so it must not keep entries for wheels that FitWheels is about to
  // replace.
  car.wheels.clear();
  RestartPriceAnimation(garage.ShowRimsPrice_Txt);
  garage.PlayClick();
  Data_Handler& purchases = Purchases();
  // Compared with the saved rim, not with the last one previewed. With rim 2 saved, pressing 4
  // sets the flag and pressing 2 again clears it.
  garage.WheelIsChanged = wheel_index != record.SavedRim_index;
  if (!garage.WheelIsChanged) {
    // Has to be zeroed: SaveWheelsData charges WheelsPrice plus WheelsWidthPrice, so the price of
    // a rim previewed earlier would otherwise be added to a purchase of the width alone.
    purchases.WheelsPrice = 0;
    SetPrice(garage.ShowRimsPrice_Txt, 0);
    // The buttons stay up while a new width is waiting, since buying rims records the width as
    // well.
    if (!garage.WidthIsChanged) Buttons(false, {&Manu_Handler::SaveRimsData_Btn, &Manu_Handler::UnlockRimsReward_btn});
  } else {
    purchases.WheelsPrice = Price;
    Buttons(true, {&Manu_Handler::SaveRimsData_Btn, &Manu_Handler::UnlockRimsReward_btn});
    SetPrice(garage.ShowRimsPrice_Txt, Price);
  }
  // Must be set even for the saved rim: Data_Handler::ApplyWheels writes RimIndex in a purchase
  // made only for the width, and an old value would change the rim.
  purchases.RimIndex = wheel_index;
  garage.ApplyRimsTickImage(wheel_index);
  // The rebuild's wheel steps with this template and the width being previewed; the tyre
  // material stays as it is.
  car.FitWheels(wheel, purchases.TireWidthIndex);
}

void ApplyWheels::BindHandlers(engine::HandlerTable& table) { table.Add("ChangeWheels", &ApplyWheels::ChangeWheels); }

// --- tyre pattern --------------------------------------------------------------------------------

void ApplyTire::OnStart() {
  if (btn) btn->onClick.AddListener(this, [this] { ApplyTires(); });
}

// Changes the one tyre material held by Garage_Customization, so the wheels need no rebuild.
// TireTextures and TireNormalMap run in parallel and both need an entry at Tire_index.
void ApplyTire::ApplyTires() {
  Garage_Customization& garage = Garage();
  if (!garage.tireMaterial) throw std::runtime_error("no tyre material");
  garage.tireMaterial->SetTexture(engine::Material::MainTex, At(garage.TireTextures, Tire_index, "tyre pattern"));
  // Switches on the shader's normal mapping, which the bump map set next depends on.
  garage.tireMaterial->EnableKeyword("_NORMALMAP");
  garage.tireMaterial->SetTexture(engine::Material::BumpMap, At(garage.TireNormalMap, Tire_index, "tyre normal map"));
  Data_Handler& purchases = Purchases();
  purchases.TiresIndex = Tire_index;
  const VehicleData& record = TakeRecord();
  if (Tire_index == record.SavedTire_index) {
    // A width that differs from the saved one keeps the buttons up, because SaveTiresData sells
    // pattern and width together.
    if (!garage.WidthIsChanged) Buttons(false, {&Manu_Handler::SaveTiresData_Btn, &Manu_Handler::UnlockTiresReward_btn});
    purchases.TiresPrice = 0;
    garage.WheelIsChanged = false;
  } else {
    Buttons(true, {&Manu_Handler::SaveTiresData_Btn, &Manu_Handler::UnlockTiresReward_btn});
    purchases.TiresPrice = Price;
    garage.WheelIsChanged = true;
  }
  // Shows the same sum that SaveTiresData charges. A pattern at 500 with a new width at 300 shows
  // 800; back on the saved pattern it shows 300.
  SetPrice(garage.ShowTirePrice_Txt, purchases.TiresPrice + purchases.WheelsWidthPrice);
  RestartPriceAnimation(garage.ShowTirePrice_Txt);
  garage.PlayClick();
}

void ApplyTire::BindHandlers(engine::HandlerTable& table) { table.Add("ApplyTires", &ApplyTire::ApplyTires); }

// --- tyre width ----------------------------------------------------------------------------------

void ApplyTireWidth::OnEnable() { instance = this; }

void ApplyTireWidth::OnStart() {
  // The new value is ignored because ChangeWidth reads the slider itself, which also lets it be
  // called by name with no argument.
  if (slider) slider->onValueChanged.AddListener(this, [this](float) { ChangeWidth(); });
}

// Asks for the instance directly instead of through Garage(), so without a controller it does
// nothing rather than throw.
void ApplyTireWidth::DisableAllTireWidthSelections() {
  if (Garage_Customization* garage = Garage_Customization::instance.Get())
    for (auto& mark : garage->TireWidthSelections)
      if (mark) mark->Hide();
}

// Previews a width on the wheels already fitted by rescaling their rims, where ChangeWheels fits
// new ones. It then prices the level and sets WidthIsChanged for the rim and tyre previews to
// read.
void ApplyTireWidth::ChangeWidth() {
  if (!slider) throw std::runtime_error("the width preview has no slider");
  Garage_Customization& garage = Garage();
  Data_Handler& purchases = Purchases();
  // Drops the fraction just as Data_Handler's own slider listener does, so both arrive at the same
  // level: 2.9 gives 2.
  const int level = static_cast<int>(std::trunc(slider->Value()));
  purchases.TireWidthIndex = level;
  // Prices needs an entry for every level the slider can reach; one beyond the list throws here,
  // before the marks and wheels are touched.
  currentWheelWidthPrice = At(Prices, level, "tyre width price");
  RestartPriceAnimation(garage.ShowRimsPrice_Txt);
  garage.PlayClick();
  // Clears the earlier level's mark, since the loop below only shows marks and hides none.
  DisableAllTireWidthSelections();
  VehicleDataManager& car = CurrentCar();
  vehicleData = car.data;
  for (auto& wheel : car.wheels) {
    auto* width = wheel ? wheel->Get<TireWidth>() : nullptr;
    // An empty entry, or a wheel without a TireWidth, is passed over and the other wheels still
    // change.
    if (!width) continue;
    width->ShowTireWidth();
    if (level >= 0 && level <= 3) {
      if (width->Rim) width->Rim->GetTransform().SetLocalScale(ScaleLevel(car, level));
      if (auto& mark = At(garage.TireWidthSelections, level, "tyre width mark")) mark->Show();
    }
  }
  // The saved width costs nothing, so the label falls back to the tyre price alone. The buttons go
  // only if WheelIsChanged is clear too.
  if (level == vehicleData->SavedTireWidth_index) {
    purchases.WheelsWidthPrice = 0;
    SetPrice(garage.ShowTirePrice_Txt, purchases.TiresPrice + purchases.WheelsWidthPrice);
    garage.WidthIsChanged = false;
    if (!garage.WheelIsChanged) Buttons(false, {&Manu_Handler::SaveTiresData_Btn, &Manu_Handler::UnlockTiresReward_btn});
  } else {
    Buttons(true, {&Manu_Handler::SaveTiresData_Btn, &Manu_Handler::UnlockTiresReward_btn});
    purchases.WheelsWidthPrice = currentWheelWidthPrice;
    SetPrice(garage.ShowTirePrice_Txt, purchases.TiresPrice + purchases.WheelsWidthPrice);
    garage.WidthIsChanged = true;
  }
}

// Changes the record in memory only. After it ChangeWidth takes this level as the saved one and
// asks nothing for it. Unlike ChangeWidth, it ignores a missing slider.
void ApplyTireWidth::SaveWidth() {
  if (!slider) return;
  VehicleDataManager& car = CurrentCar();
  vehicleData = car.data;
  vehicleData->SavedTireWidth_index = static_cast<int>(std::trunc(slider->Value()));
}

void ApplyTireWidth::ListReferences(engine::ReferenceList& refs) { refs.Add("slider", slider); }

void ApplyTireWidth::BindHandlers(engine::HandlerTable& table) {
  table.Add("ChangeWidth", &ApplyTireWidth::ChangeWidth);
  table.Add("SaveWidth", &ApplyTireWidth::SaveWidth);
  table.Add("DisableAllTireWidthSelections", &ApplyTireWidth::DisableAllTireWidthSelections);
}

// --- spoilers and scoops -------------------------------------------------------------------------

namespace {

// Shows the previewed part (the others stay as they are) and offers it unless it is the fitted one.
template <typename Option>
void PreviewPart(Option& option, int partIndex, bool spoiler) {
  // One body serves both kinds of part. The spoiler flag picks the models, index, price, button
  // and label, so each choice below must follow it, or a scoop would be sold with a spoiler's
  // values.
  Garage_Customization& garage = Garage();
  Data_Handler& purchases = Purchases();
  (spoiler ? purchases.SpoilersIndex : purchases.SkoopersIndex) = partIndex;
  VehicleDataManager& car = CurrentCar();
  if (!car.vehicleCustomization) throw std::runtime_error("the car has no body parts");
  auto& models = spoiler ? car.vehicleCustomization->Spoilers : car.vehicleCustomization->Skoopers;
  // An index outside the list throws, but an empty entry inside it is accepted: nothing is shown
  // and the offer goes on.
  if (auto& model = At(models, partIndex, spoiler ? "spoiler" : "scoop")) model->Show();
  const VehicleData& record = *car.data;
  // Stored by hand because TakeRecord is protected and cannot be called from this free function.
  option.vehicleData = car.data;
  // Both tests are needed: removing a part clears its flag but leaves the saved index, so the
  // removed part is offered again.
  const bool fitted = spoiler ? (record.SpoilerIsApplied && partIndex == record.SavedSpoiler_index)
                              : (record.SkooperIsApplied && partIndex == record.SavedSkooper_index);
  // Just the buy button, as Data_Handler has no video purchase for spoilers or scoops.
  Buttons(!fitted, {spoiler ? &Manu_Handler::SaveSpoilersData_Btn : &Manu_Handler::SaveSkoopersData_Btn});
  (spoiler ? purchases.SpoilerPrice : purchases.SkooperPrice) = option.Price;
  const auto& text = spoiler ? garage.ShowSpoilersPrice_Txt : garage.ShowSkoopersPrice_Txt;
  SetPrice(text, option.Price);
  RestartPriceAnimation(text);
  garage.PlayClick();
}

}  // namespace

void ApplySpoiler::OnStart() {
  if (btn) btn->onClick.AddListener(this, [this] { ChangeSpoiler(); });
}

void ApplySpoiler::ChangeSpoiler() { PreviewPart(*this, spoiler_index, true); }

void ApplySpoiler::BindHandlers(engine::HandlerTable& table) { table.Add("ChangeSpoiler", &ApplySpoiler::ChangeSpoiler); }

void ApplySkoopers::OnStart() {
  if (btn) btn->onClick.AddListener(this, [this] { ChangeSkooper(); });
}

void ApplySkoopers::ChangeSkooper() { PreviewPart(*this, skooper_index, false); }

void ApplySkoopers::BindHandlers(engine::HandlerTable& table) { table.Add("ChangeSkooper", &ApplySkoopers::ChangeSkooper); }

// --- the per-car option lists ----------------------------------------------------------------------

int CarOptionButtons::ShownCarCount() const {
  // Vinyls are listed in the container's entry for the stored car, the other two kinds in the
  // shown car's body parts. The test for an empty container comes first so that Entry is not asked
  // for a car when there are none. Whatever is missing counts as 0 options.
  if (kind == Kind::Vinyls) {
    Vehicles_Data_Container* container = Vehicles_Data_Container::instance.Get();
    if (!container || container->vehicle.empty()) return 0;
    return static_cast<int>(container->Entry(StoredCarIndex(keys::PlayerVehicleID, container->vehicle.size())).Vinyls.size());
  }
  VehicleDataManager* car = VehicleDataManager::instance.Get();
  if (!car || !car->vehicleCustomization) return 0;
  return static_cast<int>(kind == Kind::Spoilers ? car->vehicleCustomization->Spoilers.size()
                                                 : car->vehicleCustomization->Skoopers.size());
}

// Button i stands for option i: with five buttons and three options, 0 to 2 are shown, 3 and 4
// hidden. A count of 0 hides them all.
void CarOptionButtons::Refresh() {
  const int count = ShownCarCount();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (engine::SceneObject* b = buttons[i].Get()) b->SetActive(static_cast<int>(i) < count);
  // Also guards the next lines: a vinyl count above 0 means ShownCarCount found the container and
  // the entry, so they are used unchecked.
  if (kind != Kind::Vinyls || count == 0) return;
  Vehicles_Data_Container* container = Vehicles_Data_Container::instance.Get();
  const Vehicle& entry = container->Entry(StoredCarIndex(keys::PlayerVehicleID, container->vehicle.size()));
  // Ends at the shorter of the two lists. A button whose vinyl is empty keeps the picture it had.
  for (size_t i = 0; i < pictures.size() && i < entry.Vinyls.size(); ++i)
    if (engine::SceneObject* p = pictures[i].Get())
      if (auto* image = p->Get<engine::Image>(); image && entry.Vinyls[i]) image->sprite = entry.Vinyls[i]->Name();
}

void CarOptionButtons::ListReferences(engine::ReferenceList& refs) {
  refs.Add("buttons", buttons);
  refs.Add("pictures", pictures);
}

}  // namespace backlot
