/*
 * Holds the shared garage references and finds the width preview by casting the purchase handler,
 * giving null when that handler is empty.
 */
#include "garage/GarageScreens.h"

namespace backlot {

engine::Ref<engine::Component> GarageScreens::menuController;
engine::Ref<engine::Slider> GarageScreens::TireWidthSlider;
engine::Ref<engine::AudioSource> GarageScreens::SaveDataAudio;
engine::Ref<engine::Component> GarageScreens::purchaseHandler;

const TireWidthPreview* GarageScreens::Preview() {
  return dynamic_cast<const TireWidthPreview*>(purchaseHandler.Get());
}

}  // namespace backlot
