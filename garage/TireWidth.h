#pragma once
// On every wheel template (and so every wheel instance): the rim part, whose scale follows the
// width level, and one tyre variant per width level, of which one is shown.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

#include <vector>

namespace backlot {

class TireWidth : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> Rim;                  // the rim part
  std::vector<engine::Ref<engine::SceneObject>> Width;   // tyre variants, levels 0..3
  int tireWidth_index = 0;                               // the level shown

  // Shows the variant of the width being previewed in the garage, else of the current car's
  // record. Throws when that level has no variant (after hiding them all).
  void ShowTireWidth();

  void ListReferences(engine::ReferenceList& refs) override;
};

}  // namespace backlot
