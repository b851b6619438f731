#pragma once
// What the garage screens lend the cars while the menu scene is loaded. The menu controller, the
// customisation controller and the purchase handler publish their parts here when they are
// enabled; the references read empty once their scene is gone, so in the driving scenes every
// step that needs them is skipped.
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Controls.h"

namespace backlot {

// Implemented by the garage's purchase handler: the tyre width level being previewed.
class TireWidthPreview {
 public:
  virtual ~TireWidthPreview() = default;
  virtual int PreviewedTireWidth() const = 0;
};

struct GarageScreens {
  // The menu controller; its presence tells the garage from the driving scenes.
  static engine::Ref<engine::Component> menuController;
  // The customisation controller's tyre-width slider, set from the record when a car activates.
  static engine::Ref<engine::Slider> TireWidthSlider;
  // The customisation controller's save sound, played after every save of a record.
  static engine::Ref<engine::AudioSource> SaveDataAudio;
  // The purchase handler; also a TireWidthPreview.
  static engine::Ref<engine::Component> purchaseHandler;

  // The previewed tyre width when the purchase handler is there.
  static const TireWidthPreview* Preview();
};

}  // namespace backlot
