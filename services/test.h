#pragma once
// A small panel for trying banner positions on a device: a button shows the banner, six others
// move it, and a text shows which store account the build belongs to.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/sdk/StoreData.h"

#include <memory>

namespace engine {
class Text;
}

namespace backlot {

class test : public engine::Component {
 public:
  engine::Ref<engine::Text> storeText;  // shows the build's store alias; may be empty

  void ShowBanner();
  void SetBanner_TopCenter();
  void SetBanner_TopRight();
  void SetBanner_TopLeft();
  void SetBanner_BottomCenter();
  void SetBanner_BottomRight();
  void SetBanner_BottomLeft();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  std::shared_ptr<engine::StoreData> storeData;  // the "StoreData" asset, or empty
};

}  // namespace backlot
