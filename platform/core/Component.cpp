/*
 * Connects a component to its scene object, and through it to the engine's handler tables and
 * scheduler. Timed sequences are coroutine frames: the component lists their handles by id while
 * the scheduler resumes and kills them, and SequenceFinished takes an entry off that list. Delayed
 * calls are kept by the scheduler alone, with the component passed along as their owner. Many
 * methods return quietly when there is no owner.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/Guarded.h"
#include "platform/core/Scheduler.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace engine {

Component::~Component() {
  // Sequences hold frames that may point at this component; end them before it goes.
  for (auto& [id, h] : sequences_)
    if (h) h.destroy();
  sequences_.clear();
}

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

bool Component::IsLive() const { return enabled_ && owner_ && owner_->ActiveInHierarchy() && !destroyed_; }

void Component::SetEnabled(bool enabled) {
  // Only a real change reaches the engine, so setting the same value twice notifies once.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) owner_->GetScene()->GetEngine().ComponentEnabledChanged(this);
}

std::string_view Component::TypeName() const {
  static std::unordered_map<std::type_index, std::string> names;
  // Keyed by the dynamic type, so each class is demangled once. The returned view stays valid
  // because map nodes do not move on rehash and no entry is erased.
  auto [it, fresh] = names.try_emplace(typeid(*this));
  if (fresh) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status),
                                             std::free);
    std::string full = status == 0 && d ? d.get() : typeid(*this).name();
    size_t colon = full.rfind("::");
    it->second = colon == std::string::npos ? full : full.substr(colon + 2);
  }
  return it->second;
}

const HandlerTable& Component::Handlers() const {
  return owner_->GetScene()->GetEngine().HandlersFor(*this);
}

HandlerResult Component::CallHandler(std::string_view name, std::span<const std::string> args) {
  const HandlerTable& table = Handlers();
  Engine::CallbackScope scope(owner_->GetScene()->GetEngine());
  HandlerResult r;
  std::string error;
  // Two kinds of failure end here: when RunGuarded returns false, its error text becomes the
  // result; when the table itself reports a failed call, that is logged below and returned as it
  // is.
  if (!RunGuarded([&] { r = table.Call(*this, name, args); },
                  [&] { return fmt::format("Error in {}.{} on {}", TypeName(), name, owner_->Path()); }, &error))
    return {false, error};
  if (!r.ok) log::Error("{}.{}: {}", TypeName(), name, r.error);
  return r;
}

uint64_t Component::StartSequence(Sequence sequence) {
  if (!sequence.Valid()) return 0;
  // The enabled flag is not tested: a disabled component on an active object may still start a
  // sequence.
  if (!owner_ || !owner_->ActiveInHierarchy() || destroyed_) {
    log::Error("{} on {}: cannot start a timed sequence while the object is inactive", TypeName(),
               owner_ ? owner_->Path() : std::string("?"));
    return 0;
  }
  Scheduler& sched = owner_->GetScene()->GetEngine().GetScheduler();
  Sequence::Handle h = sequence.Release();
  uint64_t id = sched.NextSequenceId();
  h.promise().owner = this;
  h.promise().id = id;
  h.promise().scheduler = &sched;
  // Listed before the first resume, so that the sequence can already be found by its id while its
  // body runs.
  sequences_.emplace_back(id, h);
  sched.ResumeRoot(this, id, h);
  // A sequence that is off the list by the time ResumeRoot returns yields 0, the same value as one
  // that never started.
  return IsSequenceRunning(id) ? id : 0;
}

void Component::StopSequence(uint64_t id) {
  if (!owner_) return;
  owner_->GetScene()->GetEngine().GetScheduler().Kill(this, id);
}

void Component::StopAllSequences() {
  if (!owner_ || sequences_.empty()) return;
  Scheduler& sched = owner_->GetScene()->GetEngine().GetScheduler();
  // The ids are copied first because Kill may lead to SequenceFinished, and erasing from
  // sequences_ would break a loop running over it.
  std::vector<uint64_t> ids;
  for (auto& [id, h] : sequences_) ids.push_back(id);
  for (uint64_t id : ids) sched.Kill(this, id);
}

bool Component::IsSequenceRunning(uint64_t id) const {
  for (auto& [sid, h] : sequences_)
    if (sid == id) return true;
  return false;
}

void Component::SequenceFinished(uint64_t id) {
  for (auto it = sequences_.begin(); it != sequences_.end(); ++it)
    if (it->first == id) {
      // Drops the handle without destroying the frame, so from here on the destructor no longer
      // ends it.
      sequences_.erase(it);
      return;
    }
}

uint64_t Component::CallLater(double seconds, std::function<void()> fn, std::string name) {
  if (!owner_) return 0;
  return owner_->GetScene()->GetEngine().GetScheduler().AddCall(this, seconds, std::move(fn), std::move(name));
}

uint64_t Component::CallLater(std::string_view method, double seconds) {
  // The call may come due after this component is gone; the Ref then gives null and nothing runs.
  // The name is copied because the caller's view may not live that long.
  Ref<Component> self(this);
  std::string m(method);
  return CallLater(
      seconds,
      [self, m] {
        if (Component* c = self.Get()) c->CallHandler(m);
      },
      m);
}

void Component::CancelCall(uint64_t id) {
  if (owner_) owner_->GetScene()->GetEngine().GetScheduler().CancelCall(id);
}

void Component::CancelCalls(std::string_view name) {
  // An empty name is ignored here because the scheduler is given an empty one by CancelAllCalls to
  // mean every call of this component.
  if (owner_ && !name.empty()) owner_->GetScene()->GetEngine().GetScheduler().CancelCalls(this, name);
}

void Component::CancelAllCalls() {
  if (owner_) owner_->GetScene()->GetEngine().GetScheduler().CancelCalls(this, {});
}

bool Component::IsCallPending(std::string_view name) const {
  return owner_ && owner_->GetScene()->GetEngine().GetScheduler().HasCall(this, name);
}

}  // namespace engine
