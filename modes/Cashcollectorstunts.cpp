#include "modes/Cashcollectorstunts.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "shell/Wallet.h"

namespace backlot {

void Cashcollectorstunts::OnTriggerEnter(engine::Collider& other) {
  engine::SceneObject* pickup = other.Owner();
  if (!pickup->CompareTag("Collect")) return;
  wallet::AddCash(kPickupCash);
  if (engine::SceneObject* c = confetti.Get()) {
    c->Show();
    // A pickup inside the last one's three seconds gives the confetti three seconds more.
    if (confettiSequence_) StopSequence(confettiSequence_);
    confettiSequence_ = StartSequence(HideConfetti(confetti));
  }
  // Paid for, the pickup goes. Only the collector hides it: hidden at the touch of another of the
  // car's colliders, the collector's own enter of that step would be dropped unpaid.
  pickup->Hide();
}

engine::Sequence Cashcollectorstunts::HideConfetti(engine::Ref<engine::SceneObject> confetti) {
  co_await engine::Wait(kConfettiSeconds);
  if (engine::SceneObject* c = confetti.Get()) c->Hide();
}

void Cashcollectorstunts::ListReferences(engine::ReferenceList& refs) { refs.Add("confetti", confetti); }

Cashcollectorstunts* FitCashCollector(engine::SceneObject& car) {
  Cashcollectorstunts* collector = car.GetInChildren<Cashcollectorstunts>(true);
  if (!collector) collector = engine::Eng().FindComponent<Cashcollectorstunts>(true);
  if (!collector) {
    engine::log::Error("no cash collector in the scene to fit to {}; pickups pay nothing", car.Name());
    return nullptr;
  }
  engine::BoxCollider* body = nullptr;
  for (engine::BoxCollider* box : car.GetAllInChildren<engine::BoxCollider>(true))
    if (!box->IsTrigger()) {
      body = box;
      break;
    }
  engine::SceneObject* holder = collector->Owner();
  if (!body) {
    engine::log::Error("{} has no body box to fit the cash collector to; pickups pay nothing", car.Name());
    return nullptr;
  }
  if (holder == &car || body->Owner()->IsDescendantOf(holder)) {
    // On the car's own object it would hear every collider of the car.
    engine::log::Error("the cash collector on {} must have an object of its own under the car; pickups pay nothing",
                       holder->Path());
    return nullptr;
  }

  engine::SceneObject* effect = collector->confetti.Get();
  const bool effectRidesAlong = effect && effect->IsDescendantOf(holder);
  holder->Hide();  // out of the world while it is re-shaped
  holder->SetParent(body->Owner(), false);
  holder->GetTransform().SetLocalPose(engine::Vec3(0.0f), engine::Identity());
  holder->GetTransform().SetLocalScale(engine::Vec3(1.0f));
  holder->SetTag(car.Tag());
  holder->SetLayer(body->Owner()->Layer());

  engine::BoxCollider* box = nullptr;
  for (engine::Collider* c : holder->GetAll<engine::Collider>()) {
    auto* b = dynamic_cast<engine::BoxCollider*>(c);
    if (b && !box) {
      box = b;
      continue;
    }
    engine::log::Error("the cash collector {} keeps one box; its other collider is switched off", holder->Path());
    c->SetEnabled(false);
  }
  if (!box) box = holder->Add<engine::BoxCollider>();
  box->SetTrigger(true);
  box->SetSize(body->Size());
  box->SetCenter(body->Center());
  box->SetEnabled(true);

  if (effect) {
    if (!effectRidesAlong) effect->SetParent(&car, false);
    effect->Hide();
  }
  holder->Show();
  return collector;
}

}  // namespace backlot
