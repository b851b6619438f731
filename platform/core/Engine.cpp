#include "platform/core/Engine.h"

#include "platform/core/Guarded.h"
#include "platform/core/Scheduler.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace engine {

namespace {
// Every engine alive, oldest first; the current one is the last.
std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}

// More scene starts in a row asking for another scene than this is a loop: the rest waits a frame.
constexpr int kMaxChainedLoads = 8;

const char* PhaseName(FramePhase p) {
  switch (p) {
    case FramePhase::Begin: return "Begin";
    case FramePhase::PhysicsWorld: return "PhysicsWorld";
    case FramePhase::AfterFrame: return "AfterFrame";
    case FramePhase::Draw: return "Draw";
    case FramePhase::End: return "End";
  }
  return "?";
}
}  // namespace

// Runs one lifecycle hook; an exception is logged and the game goes on.
template <typename F>
void Engine::Guarded(Component* c, const char* hook, F&& f) {
  CallbackScope scope(*this);
  RunGuarded(std::forward<F>(f),
             [c, hook] { return fmt::format("Error in {}.{} on {}", c->TypeName(), hook, c->Owner()->Path()); });
}

struct Engine::BuiltSet {
  std::unordered_set<const SceneObject*> objects;   // every component of these
  std::unordered_set<const Component*> components;  // and these on other objects
};

Engine::Engine() : scheduler_(std::make_unique<Scheduler>(*this)) {
  LiveEngines().push_back(this);
  kept_ = std::make_unique<Scene>("KeptAcrossLoads", *this);
  kept_->live_ = true;
  prototypeScene_ = std::make_unique<Scene>("Prototypes", *this);
  active_ = std::make_unique<Scene>("", *this);
  active_->live_ = true;
}

Engine::~Engine() {
  // Scenes go first, with their lifecycle, while the services they use still exist.
  for (Scene* s : {active_.get(), kept_.get(), stagedScene_.get()})
    if (s) TearDown(*s);
  stagedScene_.reset();
  prototypes_.clear();
  prototypeScene_.reset();
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
  auto& live = LiveEngines();
  live.erase(std::find(live.begin(), live.end(), this));
}

Engine& Engine::Current() {
  auto& live = LiveEngines();
  if (live.empty()) {
    // Nothing sensible can be returned: stop here rather than hand out a dangling engine.
    std::fprintf(stderr, "Engine::Current() asked for while no engine is alive\n");
    std::abort();
  }
  return *live.back();
}
bool Engine::HasCurrent() { return !LiveEngines().empty(); }

void Engine::AddHook(FramePhase phase, std::function<void()> fn) {
  hooks_[static_cast<int>(phase)].push_back(std::move(fn));
}

void Engine::Quit() {
  if (!quit_) log::Info("Quit requested");
  quit_ = true;
}

// --- the frame ------------------------------------------------------------------------------------

void Engine::Frame(double realSeconds) {
  if (inFrame_ || callbackDepth_ > 0 || tearingDown_ > 0) {
    // The outer frame's step lists and scene would change under it.
    BrokenState("a frame was asked for from inside game code (a step, hook, callback or teardown); refused");
    return;
  }
  if (!(realSeconds >= 0) || !std::isfinite(realSeconds)) realSeconds = 0;  // a broken clock stands still
  inFrame_ = true;
  Time& t = time_;
  ++t.frameCount_;
  t.realDelta_ = realSeconds;
  t.realTime_ += realSeconds;
  t.delta_ = std::min(realSeconds, t.maxDelta_) * t.timeScale_;
  t.gameTime_ += t.delta_;
  auto runHooks = [this](FramePhase p) {
    auto& list = hooks_[static_cast<int>(p)];
    CallbackScope scope(*this);
    for (size_t i = 0; i < list.size(); ++i)
      RunGuarded(list[i], [p] { return fmt::format("Error in a {} frame hook", PhaseName(p)); });
  };
  runHooks(FramePhase::Begin);

  t.accumulator_ += t.delta_;
  while (t.accumulator_ + 1e-9 >= t.fixedStep_) {
    t.accumulator_ -= t.fixedStep_;
    t.physicsTime_ += t.fixedStep_;
    t.inPhysicsStep_ = true;
    RunList(physicsList_, 0);
    runHooks(FramePhase::PhysicsWorld);
    t.inPhysicsStep_ = false;
  }

  RunList(frameList_, 1);
  runHooks(FramePhase::AfterFrame);
  scheduler_->RunDue();
  RunList(lateList_, 2);
  runHooks(FramePhase::Draw);

  ProcessDestroyQueue();
  ProcessSceneChange();
  ProcessDestroyQueue();
  inFrame_ = false;
  runHooks(FramePhase::End);
}

void Engine::RunList(std::vector<Component*>& list, int which) {
  const unsigned bit = 1u << which;
  if (walking_ & bit) {
    BrokenState("a step list was walked again while it was being walked; refused");
    return;
  }
  walking_ |= bit;
  // Components enabled during the walk join the end (from the next walk on); those that leave
  // leave a gap, squeezed out below. Nothing else may change the list while it is walked.
  const size_t n = list.size();
  bool removed = false;
  for (size_t i = 0; i < n; ++i) {
    if (list.size() < n) {
      BrokenState("a step list shrank while it was being walked; the rest of the walk is skipped");
      break;
    }
    Component* c = list[i];
    if (!c) {
      removed = true;
      continue;
    }
    switch (which) {
      case 0: Guarded(c, "OnPhysicsStep", [c] { c->OnPhysicsStep(); }); break;
      case 1: Guarded(c, "OnFrame", [c] { c->OnFrame(); }); break;
      default: Guarded(c, "OnLateFrame", [c] { c->OnLateFrame(); }); break;
    }
  }
  walking_ &= ~bit;
  if (!removed) return;
  // Squeeze out the gaps, keeping the order and each component's slot.
  size_t out = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (!c) continue;
    list[out] = c;
    int64_t& slot = which == 0 ? c->physicsSlot_ : which == 1 ? c->frameSlot_ : c->lateSlot_;
    slot = static_cast<int64_t>(out);
    ++out;
  }
  list.resize(out);
}

void Engine::AddToLists(Component* c) {
  if (!c->noPhysicsStep_ && c->physicsSlot_ < 0) {
    c->physicsSlot_ = static_cast<int64_t>(physicsList_.size());
    physicsList_.push_back(c);
  }
  if (!c->noFrame_ && c->frameSlot_ < 0) {
    c->frameSlot_ = static_cast<int64_t>(frameList_.size());
    frameList_.push_back(c);
  }
  if (!c->noLateFrame_ && c->lateSlot_ < 0) {
    c->lateSlot_ = static_cast<int64_t>(lateList_.size());
    lateList_.push_back(c);
  }
}

void Engine::RemoveFromLists(Component* c) {
  if (c->physicsSlot_ >= 0) physicsList_[static_cast<size_t>(c->physicsSlot_)] = nullptr, c->physicsSlot_ = -1;
  if (c->frameSlot_ >= 0) frameList_[static_cast<size_t>(c->frameSlot_)] = nullptr, c->frameSlot_ = -1;
  if (c->lateSlot_ >= 0) lateList_[static_cast<size_t>(c->lateSlot_)] = nullptr, c->lateSlot_ = -1;
}

// --- lifecycle ----------------------------------------------------------------------------------------

bool Engine::LifecycleLive(const SceneObject* o) const { return o->scene_ && o->scene_->live_; }

void Engine::ActivateComponent(Component* c, std::vector<Component*>& toStart) {
  if (c->destroyed_) return;
  SceneObject* o = c->owner_;
  if (!c->woken_) {
    c->woken_ = true;
    Guarded(c, "OnWake", [c] { c->OnWake(); });
  }
  if (c->enabled_ && !c->enableCalled_ && o->activeInHierarchy_ && !c->destroyed_) {
    c->enableCalled_ = true;
    AddToLists(c);
    Guarded(c, "OnEnable", [c] { c->OnEnable(); });
    if (!c->started_) toStart.push_back(c);
  }
}

void Engine::DeactivateComponent(Component* c) {
  if (!c->enableCalled_) return;
  c->enableCalled_ = false;
  RemoveFromLists(c);
  Guarded(c, "OnDisable", [c] { c->OnDisable(); });
}

void Engine::StartComponents(const std::vector<Component*>& list) {
  // Components cannot be freed during this loop: destruction waits for the end of the frame.
  for (Component* c : list) {
    if (c->started_ || !c->IsLive() || !c->enableCalled_) continue;
    c->started_ = true;
    Guarded(c, "OnStart", [c] { c->OnStart(); });
  }
}

void Engine::OnObjectsActivated(const std::vector<SceneObject*>& objects) {
  if (objects.empty() || !LifecycleLive(objects.front())) return;
  if (Building()) {
    for (SceneObject* o : objects) builtObjects_.emplace_back(o);
    return;
  }
  WakeAndStart(objects, nullptr);  // they come in hierarchy order
}

void Engine::WakeAndStart(const std::vector<SceneObject*>& ordered, const BuiltSet* only) {
  // Objects cannot be freed during this walk: destruction waits for the end of the frame.
  std::vector<Component*> toStart;
  for (SceneObject* o : ordered) {
    if (!o->activeInHierarchy_ || !LifecycleLive(o)) continue;  // hidden again by an earlier wake or enable
    const bool whole = !only || only->objects.count(o) > 0;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (whole || only->components.count(c) > 0) ActivateComponent(c, toStart);
    }
  }
  StartComponents(toStart);
}

void Engine::OnObjectsDeactivated(const std::vector<SceneObject*>& objects, bool skipShownAgain) {
  if (objects.empty() || !LifecycleLive(objects.front())) return;
  for (SceneObject* o : objects) {
    if (skipShownAgain && o->activeInHierarchy_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      DeactivateComponent(c);
      c->StopAllSequences();
    }
  }
}

void Engine::ComponentAttached(Component* c) {
  SceneObject* o = c->owner_;
  if (!LifecycleLive(o) || !o->activeInHierarchy_) return;
  if (Building()) {
    builtComponents_.emplace_back(c);
    return;
  }
  std::vector<Component*> toStart;
  ActivateComponent(c, toStart);
  StartComponents(toStart);
}

void Engine::ComponentEnabledChanged(Component* c) {
  SceneObject* o = c->owner_;
  if (!LifecycleLive(o) || !o->activeInHierarchy_ || c->destroyed_) return;
  if (c->enabled_) {
    if (Building()) {
      builtComponents_.emplace_back(c);
      return;
    }
    std::vector<Component*> toStart;
    ActivateComponent(c, toStart);
    StartComponents(toStart);
  } else {
    DeactivateComponent(c);
  }
}

void Engine::BeginBuild() { ++buildDepth_; }

void Engine::EndBuild() {
  if (--buildDepth_ > 0) return;
  std::vector<Ref<SceneObject>> objects = std::move(builtObjects_);
  std::vector<Ref<Component>> components = std::move(builtComponents_);
  builtObjects_.clear();
  builtComponents_.clear();
  // What the build made live, whatever order it was made in, is woken in hierarchy order: walk the
  // topmost of those objects (and of the owners of lone components), in hierarchy order.
  // A scene built for a later load or a template's prototype is not live: it is woken (if ever)
  // by the scene load's walk.
  BuiltSet built;
  std::vector<SceneObject*> touched;
  for (auto& r : objects)
    if (SceneObject* o = r.Get(); o && LifecycleLive(o) && built.objects.insert(o).second) touched.push_back(o);
  for (auto& r : components)
    if (Component* c = r.Get(); c && LifecycleLive(c->owner_) && built.components.insert(c).second)
      touched.push_back(c->owner_);
  if (touched.empty()) return;
  std::unordered_set<const SceneObject*> touchedSet(touched.begin(), touched.end());
  std::vector<std::pair<std::vector<size_t>, SceneObject*>> tops;  // (hierarchy position, object)
  std::unordered_set<const SceneObject*> topSet;
  const auto scenes = LoadedScenes();
  for (SceneObject* o : touched) {
    bool under = false;
    for (SceneObject* p = o->parent_; p && !under; p = p->parent_) under = touchedSet.count(p) > 0;
    if (under || !topSet.insert(o).second) continue;
    // Sibling indices from the root down, after the scene's place among the loaded scenes.
    std::vector<size_t> key;
    for (const SceneObject* x = o; x; x = x->parent_) key.push_back(x->SiblingIndex());
    key.push_back(static_cast<size_t>(std::find(scenes.begin(), scenes.end(), o->scene_) - scenes.begin()));
    std::reverse(key.begin(), key.end());
    tops.emplace_back(std::move(key), o);
  }
  std::sort(tops.begin(), tops.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<SceneObject*> ordered;
  for (auto& [key, top] : tops) CollectHierarchy(top, ordered);
  WakeAndStart(ordered, &built);
}

// --- objects ------------------------------------------------------------------------------------------

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
  Scene* scene = parent ? parent->scene_ : (buildTargets_.empty() ? active_.get() : buildTargets_.back());
  return CreateObjectIn(scene, std::move(name), parent);
}

SceneObject* Engine::CreateObjectIn(Scene* scene, std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(std::move(name), scene);
  SceneObject* raw = obj.get();
  raw->parent_ = parent;
  raw->activeInHierarchy_ = !parent || parent->activeInHierarchy_;
  if (parent) {
    parent->children_.push_back(std::move(obj));
    parent->transform_.Observed();  // a later move of the parent must reach the new child
  } else {
    scene->roots_.push_back(std::move(obj));
  }
  if (Building()) builtObjects_.emplace_back(raw);
  return raw;
}

void Engine::Destroy(SceneObject* object) {
  if (!object || object->destroying_) return;
  object->destroying_ = true;
  destroyObjects_.emplace_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  destroyComponents_.emplace_back(component);
}

void Engine::ProcessDestroyQueue() {
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    auto components = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& r : components)
      if (Component* c = r.Get()) DestroyComponentNow(c);
    auto objects = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& r : objects)
      if (SceneObject* o = r.Get()) DestroyNow(o);
  }
}

void Engine::CollectHierarchy(SceneObject* o, std::vector<SceneObject*>& out) {
  out.push_back(o);
  for (auto& c : o->children_) CollectHierarchy(c.get(), out);
}

void Engine::DestroyNow(SceneObject* o) {
  std::vector<SceneObject*> all;
  CollectHierarchy(o, all);
  // Disable what is live, then mark the whole tree inactive.
  std::vector<SceneObject*> live;
  for (SceneObject* x : all)
    if (x->activeInHierarchy_) live.push_back(x);
  OnObjectsDeactivated(live);
  for (SceneObject* x : all) {
    x->activeInHierarchy_ = false;
    x->destroying_ = true;
  }
  for (SceneObject* x : all)
    for (size_t i = 0; i < x->components_.size(); ++i) EndComponent(x->components_[i].get());  // an OnDestroy may add
  std::unique_ptr<SceneObject> owned = o->DetachFromParent();
  // `owned` frees the tree here; every Ref to it reads empty from now on.
}

void Engine::DestroyComponentNow(Component* c) {
  SceneObject* o = c->owner_;
  if (LifecycleLive(o)) DeactivateComponent(c);
  EndComponent(c);
  auto& list = o->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
  if (it != list.end()) list.erase(it);
}

void Engine::EndComponent(Component* c) {
  RemoveFromLists(c);
  c->StopAllSequences();
  c->CancelAllCalls();
  if (c->woken_ && !c->destroyed_) {
    c->destroyed_ = true;
    Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
  }
  c->destroyed_ = true;
}

void Engine::TearDown(Scene& scene) {
  // Its teardown callbacks may still look things up or create objects here (which go too).
  ++tearingDown_;
  while (!scene.roots_.empty()) DestroyNow(scene.roots_.back().get());
  --tearingDown_;
}

std::vector<Scene*> Engine::LoadedScenes() const { return {active_.get(), kept_.get()}; }

std::vector<SceneObject*> Engine::FindAll(std::string_view name) const {
  std::vector<SceneObject*> out;
  ForEachFindable(true, [&](SceneObject* o) {
    if (o->name_ == name) out.push_back(o);
    return false;
  });
  return out;
}

SceneObject* Engine::Find(std::string_view name) const {
  SceneObject* found = nullptr;
  ForEachFindable(true, [&](SceneObject* o) {
    if (o->name_ != name) return false;
    found = o;
    return true;
  });
  return found;
}

std::vector<SceneObject*> Engine::FindWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  ForEachFindable(false, [&](SceneObject* o) {
    if (o->CompareTag(tag)) out.push_back(o);
    return false;
  });
  return out;
}

std::vector<SceneObject*> Engine::FindPath(std::string_view path) const {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view p = path.substr(0, slash);
    if (!p.empty()) parts.push_back(p);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  if (parts.empty()) return {};
  std::vector<SceneObject*> out;
  for (SceneObject* c : FindAll(parts.back())) {
    // Each earlier name must be an ancestor of the later one: match the nearest ancestors upward.
    SceneObject* cur = c->parent_;
    size_t k = parts.size() - 1;
    while (k > 0 && cur) {
      if (cur->name_ == parts[k - 1]) --k;
      cur = cur->parent_;
    }
    if (k == 0) out.push_back(c);
  }
  return out;
}

// --- scenes --------------------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, SceneBuilder builder) { sceneBuilders_[std::move(name)] = std::move(builder); }

bool Engine::HasScene(std::string_view name) const { return sceneBuilders_.count(std::string(name)) > 0; }

std::vector<std::string> Engine::SceneNames() const {
  std::vector<std::string> out;
  for (auto& [k, v] : sceneBuilders_) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}

const std::string& Engine::ActiveSceneName() const { return active_->name_; }

void Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    log::Error("Scene '{}' cannot be loaded: no scene of that name is registered", name);
    return;
  }
  if (inFrame_ || activating_ || Building() || callbackDepth_ > 0) {
    pendingDirectLoad_ = std::string(name);
    return;
  }
  pendingDirectLoad_.clear();  // this request is newer than any deferred one
  LoadChain(std::string(name));
}

void Engine::LoadChain(std::string name) {
  // A scene that asks for another while it starts (a developer start scene) hands over at once.
  for (int i = 0; i < kMaxChainedLoads; ++i) {
    LoadNow(name);
    if (pendingDirectLoad_.empty()) return;
    name = std::exchange(pendingDirectLoad_, {});
  }
  log::Error("Scene '{}' is asked for by {} scene starts in a row; it loads at the end of the next frame", name,
             kMaxChainedLoads);
  pendingDirectLoad_ = name;
}

void Engine::LoadNow(const std::string& name) {
  if (tearingDown_ > 0) {
    BrokenState(fmt::format("scene '{}' was to load while a scene is being torn down; refused", name));
    return;
  }
  if (backgroundLoad_) {
    // A direct load wins over a background one still waiting for activation.
    backgroundLoad_.reset();
    if (auto staged = std::move(stagedScene_)) TearDown(*staged);
  }
  if (auto scene = BuildScene(name)) ActivateScene(std::move(scene));
}

std::shared_ptr<SceneLoad> Engine::LoadSceneInBackground(std::string_view name) {
  auto op = std::make_shared<SceneLoad>();
  op->name_ = std::string(name);
  if (!HasScene(name)) {
    log::Error("Scene '{}' cannot be loaded: no scene of that name is registered", name);
    return op;  // never progresses
  }
  if (backgroundLoad_) log::Error("Background load of '{}' replaces the one of '{}'", name, backgroundLoad_->name_);
  if (auto staged = std::move(stagedScene_)) TearDown(*staged);
  backgroundLoad_ = op;
  return op;
}

std::unique_ptr<Scene> Engine::BuildScene(const std::string& name) {
  auto it = sceneBuilders_.find(name);
  if (it == sceneBuilders_.end()) return nullptr;
  auto scene = std::make_unique<Scene>(name, *this);
  buildTargets_.push_back(scene.get());
  {
    BuildScope build(*this);
    RunGuarded([&] { it->second(*scene); }, [&] { return fmt::format("Error while building scene '{}'", name); });
  }
  buildTargets_.pop_back();
  return scene;
}

void Engine::ProcessSceneChange() {
  // A direct load wins over a background one (LoadNow drops it).
  if (pendingDirectLoad_.empty() && backgroundLoad_) {
    SceneLoad& op = *backgroundLoad_;
    if (!op.built_) {
      stagedScene_ = BuildScene(op.name_);
      op.built_ = true;
      op.progress_ = 0.9f;  // loaded, waiting to be let in
    }
    if (op.built_ && op.allowActivation_ && stagedScene_) {
      auto keep = backgroundLoad_;
      backgroundLoad_.reset();
      ActivateScene(std::move(stagedScene_));
      keep->progress_ = 1.0f;
      keep->done_ = true;
    }
  }
  // Asked for during the frame, or by the starts of the scene just activated.
  if (!pendingDirectLoad_.empty()) LoadChain(std::exchange(pendingDirectLoad_, {}));
}

void Engine::ActivateScene(std::unique_ptr<Scene> scene) {
  if (tearingDown_ > 0) {
    BrokenState(fmt::format("scene '{}' was to become active while a scene is being torn down; refused", scene->name_));
    TearDown(*scene);  // never live: nothing of it was woken
    return;
  }
  activating_ = true;
  // The old scene goes with its lifecycle; kept objects stay. It stays the active scene until it
  // is empty.
  if (active_) TearDown(*active_);
  active_ = std::move(scene);
  active_->live_ = true;
  ++sceneLoads_;
  log::Info("Scene '{}' is active", active_->name_);
  WakeSceneTree(*active_);
  activating_ = false;
}

void Engine::WakeSceneTree(Scene& scene) {
  // Every active component is woken and enabled first, then all are started, in hierarchy order.
  std::vector<SceneObject*> all;
  for (size_t i = 0; i < scene.roots_.size(); ++i) CollectHierarchy(scene.roots_[i].get(), all);
  WakeAndStart(all, nullptr);
}

// --- templates -----------------------------------------------------------------------------------------

void Engine::RegisterTemplate(std::string name, TemplateBuilder builder) {
  templateBuilders_[std::move(name)] = std::move(builder);
}

bool Engine::HasTemplate(std::string_view name) const { return templateBuilders_.count(std::string(name)) > 0; }

SceneObject* Engine::Prototype(std::string_view name) {
  std::string key(name);
  if (auto it = prototypes_.find(key); it != prototypes_.end() && it->second) return it->second.Get();
  auto b = templateBuilders_.find(key);
  if (b == templateBuilders_.end()) {
    log::Error("No template named '{}'", name);
    return nullptr;
  }
  buildTargets_.push_back(prototypeScene_.get());
  SceneObject* root = CreateObjectIn(prototypeScene_.get(), key, nullptr);
  root->activeSelf_ = false;
  root->activeInHierarchy_ = false;
  {
    BuildScope build(*this);
    RunGuarded([&] { b->second(*root); }, [&] { return fmt::format("Error while building template '{}'", name); });
  }
  buildTargets_.pop_back();
  prototypes_[key] = root;
  return root;
}

SceneObject* Engine::Spawn(std::string_view name, Vec3 position, Quat rotation, SceneObject* parent) {
  auto b = templateBuilders_.find(std::string(name));
  if (b == templateBuilders_.end()) {
    log::Error("No template named '{}'", name);
    return nullptr;
  }
  BuildScope build(*this);
  SceneObject* root = CreateObject(std::string(name), parent);
  root->GetTransform().SetPose(position, rotation);
  RunGuarded([&] { b->second(*root); }, [&] { return fmt::format("Error while building template '{}'", name); });
  // The copy stands where it was asked for, whatever pose the template gave its own root.
  root->GetTransform().SetPose(position, rotation);
  return root;
}

SceneObject* Engine::Spawn(std::string_view name, SceneObject* parent) {
  return Spawn(name, parent ? parent->GetTransform().Position() : Vec3(0.0f),
               parent ? parent->GetTransform().Rotation() : Quat(1, 0, 0, 0), parent);
}

const HandlerTable& Engine::HandlersFor(const Component& c) {
  auto [it, fresh] = handlerTables_.try_emplace(typeid(c));
  if (fresh) const_cast<Component&>(c).BindHandlers(it->second);
  return it->second;
}

}  // namespace engine
