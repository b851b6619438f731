/*
 * Forwards button presses to the live ads manager and writes the store alias from a loaded asset
 * into a text. The position methods differ only in the value they hand to one shared helper.
 */
#include "services/test.h"

#include "platform/core/Engine.h"
#include "platform/system/Resources.h"
#include "platform/ui/Graphics.h"
#include "services/AdsManager.h"

namespace backlot {

namespace {
// The manager is looked up on each call and not kept, so a press made while none is live does
// nothing, and a later one reaches whichever is live by then.
void Reset(BannerPosition position) {
  if (auto ads = AdsManager::instance) ads->_ResetBannerPosition(position);
}
}  // namespace

void test::BindHandlers(engine::HandlerTable& table) {
  table.Add("ShowBanner", &test::ShowBanner);
  table.Add("SetBanner_TopCenter", &test::SetBanner_TopCenter);
  table.Add("SetBanner_TopRight", &test::SetBanner_TopRight);
  table.Add("SetBanner_TopLeft", &test::SetBanner_TopLeft);
  table.Add("SetBanner_BottomCenter", &test::SetBanner_BottomCenter);
  table.Add("SetBanner_BottomRight", &test::SetBanner_BottomRight);
  table.Add("SetBanner_BottomLeft", &test::SetBanner_BottomLeft);
}

void test::OnStart() {
  // The asset is held in a member beyond this call. If either the asset or the label is missing,
  // the text stays as it was.
  storeData = engine::Eng().GetService<engine::Resources>().Load<engine::StoreData>(engine::kStoreDataResource);
  if (storeData)
    if (auto* label = storeText.Get()) label->text = storeData->keystoreAlias;
}

void test::ShowBanner() {
  if (auto ads = AdsManager::instance) ads->_ShowBannerAd();
}

void test::SetBanner_TopCenter() { Reset(BannerPosition::TopCenter); }
void test::SetBanner_TopRight() { Reset(BannerPosition::TopRight); }
void test::SetBanner_TopLeft() { Reset(BannerPosition::TopLeft); }
void test::SetBanner_BottomCenter() { Reset(BannerPosition::BottomCenter); }
void test::SetBanner_BottomRight() { Reset(BannerPosition::BottomRight); }
void test::SetBanner_BottomLeft() { Reset(BannerPosition::BottomLeft); }

void test::ListReferences(engine::ReferenceList& refs) {
  refs.Add("storeText", storeText);
}

}  // namespace backlot
