#pragma once
// The engine context: clocks, scenes, templates, the step lists of live components, timed
// sequences and delayed calls, deferred destruction, and the services other engine modules hang
// on it (physics world, tweens, audio, input, key-value store...). Both drivers (window and
// headless) call Frame() once per frame. The order of one frame is written down in
// docs/frame-order.md.
#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

// Points in the frame where engine modules plug in their own work.
enum class FramePhase {
  Begin,         // after the clocks advanced: input is sampled here
  PhysicsWorld,  // once per fixed step, after the components' physics step: world step + events
  AfterFrame,    // after the components' frame step: tweens
  Draw,          // after the late frame step
  End,           // after destruction and scene changes: store flush, per-frame input reset
};

class Service {
 public:
  virtual ~Service() = default;
};

class Scheduler;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this run: the most recently constructed one still alive, whatever order
  // engines are destroyed in.
  static Engine& Current();
  static bool HasCurrent();

  Time& GetTime() { return time_; }

  // --- frames --------------------------------------------------------------------------------
  // Runs one frame that lasted `realSeconds` of real time.
  void Frame(double realSeconds);
  bool InFrame() const { return inFrame_; }
  void AddHook(FramePhase phase, std::function<void()> fn);

  // --- quitting ------------------------------------------------------------------------------
  void Quit();
  bool QuitRequested() const { return quit_; }

  // --- scenes --------------------------------------------------------------------------------
  using SceneBuilder = std::function<void(Scene&)>;
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  std::vector<std::string> SceneNames() const;
  // Replaces the current scene: at once when called between frames from outside any component
  // code, else at the end of this frame (between frames: of the next one), so no caller is freed
  // under its own feet. A scene that asks for another while it starts hands over at once.
  void LoadScene(std::string_view name);
  // Builds the scene in the background; it replaces the current one once activation is allowed.
  std::shared_ptr<SceneLoad> LoadSceneInBackground(std::string_view name);
  Scene* ActiveScene() { return active_.get(); }
  // The scene a background load has built and holds back until activation is allowed (null when
  // none): nothing in it is woken, found or stepped until then.
  Scene* StagedScene() { return stagedScene_.get(); }
  const std::string& ActiveSceneName() const;
  Scene& KeptScene() { return *kept_; }
  // Number of scene activations so far (tests use it to tell loads apart).
  uint64_t SceneLoadCount() const { return sceneLoads_; }

  // --- objects -------------------------------------------------------------------------------
  // A new object under `parent`, or a root of the scene being built (else the active scene).
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // Deferred to the end of the frame.
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  // Every lookup below walks the loaded objects (active scene, then kept objects) depth first and
  // never returns an object waiting for destruction at the end of the frame, anything under it, or
  // a component of either.
  //
  // Every loaded object (inactive included) with this name.
  std::vector<SceneObject*> FindAll(std::string_view name) const;
  SceneObject* Find(std::string_view name) const;  // first match, active or not
  std::vector<SceneObject*> FindWithTag(std::string_view tag) const;  // active ones only
  // "a/b/c": each name an ancestor of the next (not necessarily a parent).
  std::vector<SceneObject*> FindPath(std::string_view path) const;
  // Components of active objects only, unless asked.
  template <typename T>
  T* FindComponent(bool includeInactive = false) const {
    T* found = nullptr;
    ForEachFindable(includeInactive, [&found](SceneObject* o) { return (found = o->Get<T>()) != nullptr; });
    return found;
  }
  template <typename T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachFindable(includeInactive, [&out](SceneObject* o) {
      for (auto& c : o->Components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      return false;
    });
    return out;
  }
  std::vector<Scene*> LoadedScenes() const;
  // The walk of every lookup: `visit(object)` for each findable object in order; returning true
  // stops the walk.
  template <typename F>
  void ForEachFindable(bool includeInactive, F&& visit) const {
    for (Scene* s : LoadedScenes())
      for (auto& root : s->Roots())
        if (VisitFindable(root.get(), includeInactive, visit)) return;
  }

  // --- templates -----------------------------------------------------------------------------
  using TemplateBuilder = std::function<void(SceneObject& root)>;
  void RegisterTemplate(std::string name, TemplateBuilder builder);
  bool HasTemplate(std::string_view name) const;
  // The template's inactive prototype, built on first use; never woken, never found by Find.
  SceneObject* Prototype(std::string_view name);
  // A live copy at a world pose under `parent` (nullptr: a root of the active scene). The pose
  // replaces whatever pose the template gives its root; the root's scale stays.
  SceneObject* Spawn(std::string_view name, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  SceneObject* Spawn(std::string_view name, SceneObject* parent = nullptr);

  // --- building --------------------------------------------------------------------------------
  // While a build is open, new objects and components are not woken; closing the outermost build
  // wakes and enables everything that became live, then starts it, in hierarchy order.
  class BuildScope {
   public:
    explicit BuildScope(Engine& e) : e_(e) { e_.BeginBuild(); }
    ~BuildScope() { e_.EndBuild(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& e_;
  };
  bool Building() const { return buildDepth_ > 0; }

  // Marks a stretch in which game code runs (hooks, handlers, sequences, listeners). A direct scene
  // load asked for inside it waits for the end of the frame instead of freeing the caller.
  class CallbackScope {
   public:
    explicit CallbackScope(Engine& e) : e_(e) { ++e_.callbackDepth_; }
    ~CallbackScope() { --e_.callbackDepth_; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

   private:
    Engine& e_;
  };

  // --- services --------------------------------------------------------------------------------
  template <typename T>
  T& GetService() {
    auto it = services_.find(typeid(T));
    if (it == services_.end()) {
      auto svc = std::make_unique<T>(*this);
      T* raw = svc.get();
      services_.emplace(typeid(T), std::move(svc));
      serviceOrder_.push_back(typeid(T));
      return *raw;
    }
    return static_cast<T&>(*it->second);
  }
  template <typename T>
  T* FindService() {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  Scheduler& GetScheduler() { return *scheduler_; }
  const HandlerTable& HandlersFor(const Component& c);

  // Counters for tests and benchmarks.
  size_t FrameListSize() const { return frameList_.size(); }

 private:
  friend class SceneObject;
  friend class Component;
  friend class Scene;
  friend class Scheduler;

  void BeginBuild();
  void EndBuild();
  SceneObject* CreateObjectIn(Scene* scene, std::string name, SceneObject* parent);
  void LoadNow(const std::string& name);
  // Loads `name`, then the scenes its starts ask for, up to a bound.
  void LoadChain(std::string name);
  template <typename F>
  void Guarded(Component* c, const char* hook, F&& f);
  template <typename F>
  static bool VisitFindable(SceneObject* o, bool includeInactive, F& visit) {
    if (o->IsBeingDestroyed() || (!includeInactive && !o->ActiveInHierarchy())) return false;
    if (visit(o)) return true;
    for (size_t i = 0; i < o->ChildCount(); ++i)
      if (VisitFindable(o->Child(i), includeInactive, visit)) return true;
    return false;
  }
  // Objects and components that became live inside a build, woken when it closes.
  struct BuiltSet;
  // Lifecycle plumbing.
  bool LifecycleLive(const SceneObject* o) const;
  void OnObjectsActivated(const std::vector<SceneObject*>& objects);
  // The one wake walk: wake + enable every component of `ordered` (objects in hierarchy order;
  // with `only`, just what it lists), then start them in the same order.
  void WakeAndStart(const std::vector<SceneObject*>& ordered, const BuiltSet* only);
  // `shownAgain`: skip an object that is active again by the time its turn comes (a disable before
  // it moved it out from under the object being hidden).
  void OnObjectsDeactivated(const std::vector<SceneObject*>& objects, bool skipShownAgain = false);
  void ActivateComponent(Component* c, std::vector<Component*>& toStart);
  void DeactivateComponent(Component* c);
  void ComponentAttached(Component* c);
  void ComponentEnabledChanged(Component* c);
  void StartComponents(const std::vector<Component*>& list);
  void AddToLists(Component* c);
  void RemoveFromLists(Component* c);
  void RunList(std::vector<Component*>& list, int which);
  void DestroyNow(SceneObject* o);
  void DestroyComponentNow(Component* c);
  // The end of one component (after its OnDisable, if it was live): off the step lists, its
  // sequences and delayed calls gone, OnDestroy if it was woken.
  void EndComponent(Component* c);
  // Destroys every root of `scene`, last root first, with its lifecycle.
  void TearDown(Scene& scene);
  void ProcessDestroyQueue();
  void ProcessSceneChange();
  void ActivateScene(std::unique_ptr<Scene> scene);
  std::unique_ptr<Scene> BuildScene(const std::string& name);
  void WakeSceneTree(Scene& scene);
  void CollectHierarchy(SceneObject* o, std::vector<SceneObject*>& out);

  Time time_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unordered_map<std::string, SceneBuilder> sceneBuilders_;
  std::unordered_map<std::string, TemplateBuilder> templateBuilders_;
  std::unordered_map<std::string, Ref<SceneObject>> prototypes_;  // empty once destroyed: built again
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> kept_;
  std::unique_ptr<Scene> prototypeScene_;
  std::vector<Scene*> buildTargets_;  // scenes being built (staged loads)
  std::string pendingDirectLoad_;
  std::shared_ptr<SceneLoad> backgroundLoad_;
  std::unique_ptr<Scene> stagedScene_;
  uint64_t sceneLoads_ = 0;

  std::vector<Component*> physicsList_, frameList_, lateList_;
  std::vector<Ref<SceneObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  int buildDepth_ = 0;
  int callbackDepth_ = 0;
  std::vector<Ref<SceneObject>> builtObjects_;
  std::vector<Ref<Component>> builtComponents_;

  std::vector<std::function<void()>> hooks_[5];
  std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
  std::vector<std::type_index> serviceOrder_;
  std::unordered_map<std::type_index, HandlerTable> handlerTables_;
  bool inFrame_ = false;
  bool activating_ = false;
  bool quit_ = false;
  int tearingDown_ = 0;     // scenes being torn down right now
  unsigned walking_ = 0;    // bit per step list being walked
};

// Shorthands for the current engine.
inline Engine& Eng() { return Engine::Current(); }
inline Time& GameClock() { return Engine::Current().GetTime(); }

}  // namespace engine
