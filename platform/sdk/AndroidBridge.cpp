/*
 * Keeps a table of class names, each with its named callbacks, that stands in for the Android
 * runtime. A lookup yields a handle holding only the bridge pointer and the name, so each call
 * through it searches the table again. A handle must therefore not outlive its bridge.
 */
#include "platform/sdk/AndroidBridge.h"

#include "platform/sdk/StallWatchdog.h"
#include "platform/system/Application.h"

#include <stdexcept>

namespace engine::android {

void JavaClass::CallStatic(std::string_view method) const { bridge_->Call(name_, method); }

// The watchdog service is fetched when a method runs, not during construction.
Bridge::Bridge(Engine& engine) : engine_(engine) {
  // The ANR plug-in the game carries.
  RegisterClass("com.anr.vorta.ProcessExecuter",
                {{"create", [&engine] { engine.GetService<StallWatchdog>().Create(); }},
                 {"start", [&engine] { engine.GetService<StallWatchdog>().Start(); }}});
}

bool Bridge::IsAndroid() const {
  auto* app = engine_.FindService<Application>();
  return app && app->Platform() == AppPlatform::Android;
}

std::shared_ptr<JavaClass> Bridge::FindClass(std::string_view name) {
  // Checked first, so even a registered class is refused off Android.
  if (!IsAndroid()) throw std::runtime_error("the Android runtime is not available on this platform");
  if (classes_.find(name) == classes_.end())
    throw std::runtime_error("java.lang.ClassNotFoundException: " + std::string(name));
  return std::shared_ptr<JavaClass>(new JavaClass(this, std::string(name)));
}

// Registering a name again replaces its whole method set.
void Bridge::RegisterClass(std::string name, StaticMethods methods) { classes_[std::move(name)] = std::move(methods); }

void Bridge::Call(const std::string& className, std::string_view method) {
  auto cls = classes_.find(className);
  if (cls == classes_.end()) throw std::runtime_error("java.lang.ClassNotFoundException: " + className);
  auto m = cls->second.find(method);
  if (m == cls->second.end())
    throw std::runtime_error("java.lang.NoSuchMethodError: no static method " + std::string(method) + " in " + className);
  // Recorded after both lookups but before the call: a failed lookup leaves no entry, a method
  // that throws does.
  calls_.push_back(className + "." + std::string(method));
  m->second();
}

}  // namespace engine::android
