#pragma once
// The fields of a component that reference scene objects or components, listed by name. A
// component lists them in ListReferences(ReferenceList&), in declaration order:
//   refs.Add("PauseScreen", PauseScreen);   refs.Add("Missions", Missions);
// Checks walk a scene with it (every referenced object carries its field's name) without knowing
// the component's class.
#include "platform/core/Ref.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class SceneObject;
class Component;

struct ReferenceField {
  std::string name;                  // the field's name, as declared
  bool list = false;                 // a list field: entry i is the i-th object below
  std::vector<SceneObject*> objects; // the objects referenced now (a component stands for its object);
                                     // null where a reference is empty
};

class ReferenceList {
 public:
  // A reference to one object or component.
  template <typename T>
  void Add(std::string_view name, const Ref<T>& ref) {
    fields_.push_back(ReferenceField{std::string(name), false, {ObjectOf(ref.Get())}});
  }
  // A list of references; entries keep their positions, empty ones included.
  template <typename T>
  void Add(std::string_view name, const std::vector<Ref<T>>& refs) {
    ReferenceField f{std::string(name), true, {}};
    for (const auto& r : refs) f.objects.push_back(ObjectOf(r.Get()));
    fields_.push_back(std::move(f));
  }

  const std::vector<ReferenceField>& Fields() const { return fields_; }

 private:
  template <typename T>
  static SceneObject* ObjectOf(T* target) {
    if (!target) return nullptr;
    if constexpr (std::is_base_of_v<SceneObject, T> || std::is_same_v<SceneObject, T>)
      return target;
    else
      return target->Owner();
  }
  std::vector<ReferenceField> fields_;
};

}  // namespace engine
