/*
 * Gives its own object the heading of a followed car every frame; while no car is known, the frame
 * goes to looking for one, and turning begins on a later frame.
 */
#include "scenery/ImageLookAt.h"

#include "modes/StuntsMissionManager.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

namespace backlot {

engine::Ref<ImageLookAt> ImageLookAt::instance;
std::function<engine::SceneObject*()> ImageLookAt::cityPlayer;

void ImageLookAt::OnFrame() {
  if (engine::SceneObject* car = player.Get()) {
    Owner()->GetTransform().SetRotation(engine::LookRotation(car->GetTransform().Forward()));
    return;
  }
  if (StuntsMissionManager* stunts = StuntsMissionManager::instance.Get()) {
    // A live stunt manager wins even while its currentPlayer is empty; cityPlayer is then not
    // asked.
    player = stunts->currentPlayer;
  } else if (cityPlayer) {
    player = cityPlayer();
  }
}

void ImageLookAt::ListReferences(engine::ReferenceList& refs) { refs.Add("player", player); }

}  // namespace backlot
