#pragma once
// A scene: a named set of root objects built by a registered builder.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class Engine;

class Scene {
 public:
  Scene(std::string name, Engine& engine) : name_(std::move(name)), engine_(engine) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  // A root object of this scene.
  SceneObject* CreateObject(std::string name);
  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  // Live scenes run their components; a scene being built in the background or a template
  // prototype is not live.
  bool IsLive() const { return live_; }
  Engine& GetEngine() const { return engine_; }

 private:
  friend class Engine;
  friend class SceneObject;
  std::string name_;
  Engine& engine_;
  bool live_ = false;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

// A scene loading in the background. Progress stops at 0.9 until activation is allowed.
class SceneLoad {
 public:
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool AllowActivation() const { return allowActivation_; }
  void SetAllowActivation(bool allow) { allowActivation_ = allow; }
  const std::string& SceneName() const { return name_; }

 private:
  friend class Engine;
  std::string name_;
  float progress_ = 0;
  bool done_ = false;
  bool allowActivation_ = true;
  bool built_ = false;
};

}  // namespace engine
