#pragma once
// The bridge to the Android runtime. On desktop it reports that this is not Android and refuses
// every lookup. When the game runs as Android (Application::Platform(), which tests can set), it
// finds classes by name among those the runtime hosts and calls their static methods. The
// game's native plug-ins register themselves as such classes.
#include "platform/core/Engine.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::android {

// A handle to a runtime class, as the bridge hands it out.
class JavaClass {
 public:
  const std::string& Name() const { return name_; }
  // Calls a static method without arguments. Throws std::runtime_error when there is none.
  void CallStatic(std::string_view method) const;

 private:
  friend class Bridge;
  JavaClass(class Bridge* bridge, std::string name) : bridge_(bridge), name_(std::move(name)) {}
  class Bridge* bridge_;
  std::string name_;
};

class Bridge : public Service {
 public:
  using StaticMethods = std::map<std::string, std::function<void()>, std::less<>>;

  explicit Bridge(Engine& engine);

  bool IsAndroid() const;
  // Throws std::runtime_error off Android and for a class the runtime does not host.
  std::shared_ptr<JavaClass> FindClass(std::string_view name);

  // A class the runtime hosts, with its static methods.
  void RegisterClass(std::string name, StaticMethods methods);
  // Every static call made so far, as "class.method".
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  friend class JavaClass;
  void Call(const std::string& className, std::string_view method);

  Engine& engine_;
  std::map<std::string, StaticMethods, std::less<>> classes_;
  std::vector<std::string> calls_;
};

}  // namespace engine::android
