#pragma once
// The garage's purchase handler: what the customisation screens preview right now and what it
// costs, and the purchases themselves (cash or a watched rewarded video), the removal of a
// fitted spoiler or scoop.
//
// A purchase changes the current car's record, writes its save file and only then takes the
// cash: a save file that cannot be written puts the record back as it was, takes nothing, leaves
// the buttons as they are and plays no chime, so a failed purchase is no purchase at all.
#include "garage/GarageScreens.h"
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace engine {
class SceneObject;
}

namespace backlot {

class Data_Handler : public engine::Component, public TireWidthPreview {
 public:
  static constexpr float kToastSeconds = 3.0f;
  static constexpr const char* kNoVideo = "Ad Is Not Available";

  static engine::Ref<Data_Handler> instance;  // published when enabled; empty outside the menu scene

  std::shared_ptr<VehicleData> vehicleData;  // record of the current car, taken by each operation
  int RimIndex = 0;         // previewed rim, into the catalogue's wheels
  int RimPaintIndex = 0;    // previewed rim colour 0..8 (0 = Black until a rim colour is previewed)
  int TireWidthIndex = 0;   // previewed tyre width level 0..3; the wheel rebuild's tyre follows it
  int VinylsIndex = 0;
  int TiresIndex = 0;
  int SpoilersIndex = 0;
  int SkoopersIndex = 0;
  std::string Color_Value;  // previewed paint by name ("Black" ... "Yellow")
  // Prices of what is previewed; each stays as the last preview set it (the width price until the
  // slider moves again, so the next rim purchase charges it too).
  int WheelsPrice = 0;
  int WheelsWidthPrice = 0;
  int TiresPrice = 0;
  int VinylsPrice = 0;
  int SpoilerPrice = 0;
  int SkooperPrice = 0;
  int PaintPrice = 0;

  // Cash purchases.
  void SaveColorData();
  void SaveVinylsData();
  void SaveWheelsData();
  void SaveTiresData();
  void SaveSpoilersData();
  void SaveSkoopersData();
  // Removal of the fitted part: every model of the list hidden, the flag cleared, saved; no cash.
  void RemoveSpoilers();
  void RemoveSkoopers();
  // Video purchases: a rewarded video whose reward runs the matching Enable...; no video loaded
  // (or none that can show) gives the toast.
  void SavePaintWithReward();
  void SaveVinylsWithReward();
  void SaveWheelWithReward();
  void SaveTiresWithReward();
  // The reward callbacks: the purchase without the cash.
  void EnablePaint();
  void EnableVinyls();
  void EnableWheel();
  void EnableTires();
  // The toast "Ad Is Not Available" at the top for three seconds.
  static void VideoNotAvailable();

  int PreviewedTireWidth() const override { return TireWidthIndex; }

  void OnWake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  struct ButtonChange {
    engine::Ref<engine::SceneObject>* button;  // a field of the menu controller
    bool show;
  };
  // Cost check (cash purchases), record change, save, then the cash and the buttons. False when
  // nothing was bought.
  bool Purchase(bool withCash, int cost, const std::function<void(VehicleData&)>& change,
                std::initializer_list<ButtonChange> buttons, const char* what);
  void ShowVideo(void (Data_Handler::*reward)());
  void ApplyPaint(VehicleData& record) const;
  void ApplyVinyl(VehicleData& record) const;
  void ApplyWheels(VehicleData& record) const;
  void ApplyTires(VehicleData& record) const;
  void Remove(bool spoilers);
};

}  // namespace backlot
