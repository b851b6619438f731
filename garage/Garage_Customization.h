#pragma once
// The garage's customisation controller. Marks, in each customisation screen, what the shown car
// has (a tick on the option's button), the car in the car list and the tyre width level; copies
// the two balances every frame for the wallet widgets; cycles the menu camera's idle paths. It
// also lends the other garage components what they share: the price texts, the click, back, save
// and not-enough-cash sounds, the tyre material and patterns, the class stars and the car icon,
// the tyre width slider, the button colours and two preview flags.
#include "garage/GarageData.h"
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
class Image;
class Material;
class SceneObject;
class Slider;
class Text;
class Texture;
}  // namespace engine

namespace backlot {

class Garage_Customization : public engine::Component {
 public:
  static engine::Ref<Garage_Customization> instance;  // published when enabled; empty outside the menu scene

  std::shared_ptr<GarageData> garageData;  // the catalogue, taken when enabled

  engine::Color CustomizationBtn_ImgEnabledColor{1.0f, 1.0f, 1.0f, 1.0f};    // a reached entry's images
  engine::Color CustomizationBtn_ImgDisabledColor{0.45f, 0.47f, 0.52f, 1.0f};  // a locked entry's images
  engine::Color CustomizationBtn_TxtEnabledColor{0.957f, 0.961f, 0.976f, 1.0f};
  engine::Color CustomizationBtn_TxtDisabledColor{0.6f, 0.635f, 0.71f, 1.0f};

  // Idle camera paths, each with a path animator; at least two (a new pick must differ).
  std::vector<engine::Ref<engine::SceneObject>> AnimationPaths;
  int currentAnimIndex = 0, previousAnimIndex = 0;

  // Marks, by option index.
  std::vector<engine::Ref<engine::Image>> AllVisualsBtn_Tick;
  std::vector<engine::Ref<engine::Image>> AllColorBtn_Tick;     // 0..8
  std::vector<engine::Ref<engine::Image>> AllRimColorBtn_Tick;  // 0..8
  std::vector<engine::Ref<engine::Image>> AllRimsBtn_Tick;
  std::vector<engine::Ref<engine::Image>> AllTiresBtn_Tick;
  std::vector<engine::Ref<engine::Image>> AllSpoilerBtn_Tick;
  std::vector<engine::Ref<engine::Image>> AllSkooperBtn_Tick;
  std::vector<engine::Ref<engine::SceneObject>> VehicleButtonTicks;    // by car index
  std::vector<engine::Ref<engine::SceneObject>> TireWidthSelections;   // width levels 0..3

  engine::Ref<engine::Image> VehicleIcon, StarIcon;
  std::vector<std::string> Stars;  // class star sprites: 0 class C, 1 class B, 2 class A
  engine::Ref<engine::Slider> TireWidthSlider;  // set to the record's width when a car activates

  // Price displays of the previews, each with a "PriceAnimation" tween.
  engine::Ref<engine::Text> ShowColorsPrice_Txt, ShowVinylsPrice_Txt, ShowRimsPrice_Txt, ShowTirePrice_Txt,
      ShowSpoilersPrice_Txt, ShowSkoopersPrice_Txt;

  engine::Ref<engine::AudioSource> BtnClick_ASouce;  // plays the click clips once
  std::shared_ptr<engine::AudioClip> BtnClick_Clip, BtnClickBack_Clip;
  engine::Ref<engine::AudioSource> SaveDataAudio;       // after every save of a record
  engine::Ref<engine::AudioSource> NotEnoughCashAudio;  // cash short

  int TotalCash = 0;     // "TotalCash" as read this frame
  int TotalDiamond = 0;  // "TotalDiamond" as read this frame

  bool WheelIsChanged = false;  // the rim or tyre pattern previewed differs from the bought one
  bool WidthIsChanged = false;  // the width level previewed differs from the bought one

  std::shared_ptr<engine::Material> tireMaterial;
  std::vector<std::shared_ptr<engine::Texture>> TireTextures, TireNormalMap;  // by tyre index

  std::shared_ptr<VehicleData> vehicleData;  // record of the current car, taken by the mark operations

  // Marks from the record (a screen opens); an index outside the list shows no mark.
  void CheckColorTick();
  void CheckVisualsTick();
  void CheckRimColorTick();
  void CheckRimsTick();
  void CheckTiresTick();
  void CheckSpoilerTick();
  void CheckSkooperTick();
  // Marks from a choice: every mark of the list off, the one at index on; throws for an index
  // outside the list (after switching them all off).
  void ApplyColorTickImage(int index);
  void ApplyVisualsTickImage(int index);
  void ApplyRimColorTickImage(int index);
  void ApplyRimsTickImage(int index);
  void ApplyTiresTickImage(int index);
  void ApplySpoilerTickImage(int index);
  void ApplySkooperTickImage(int index);
  // Width marks: the record's level shown (throws outside 0..3).
  void CheckTireWidthSelection();
  // Car list marks.
  void DiableAllVehicleButtonTicks();
  void ApplyDefaultVehicleButtonTick();  // the car on show ("CurrentVehicleID")
  void ApplyVehicleButtonTick(int index);
  // Paint forwarding to the catalogue holder.
  void PaintPanel_ApplyPaint(const std::string& value);
  void RimsPanel_ApplyRimPaint(const std::string& value);
  // Idle camera paths: another path than the last one flies; stop hides them all.
  void PlayCamAnimation();
  void StopCamAnimation();
  // The click once on the click source.
  void PlayClick();

  void OnEnable() override;
  void OnFrame() override;
  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  std::shared_ptr<VehicleData> CurrentRecord();
};

}  // namespace backlot
