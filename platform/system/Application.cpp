/*
 * Answers for the build's version and store address, passes a quit request to the engine, and
 * checks and records links before handing them to an installed opener.
 */
#include "platform/system/Application.h"

#include "platform/log/Log.h"

#ifndef BACKLOT_VERSION
#define BACKLOT_VERSION "0.0.0"
#endif

#ifndef BACKLOT_STORE_ADDRESS
#define BACKLOT_STORE_ADDRESS "https://store.backlot.example"
#endif

namespace engine {

std::string_view Application::StoreAddress() { return BACKLOT_STORE_ADDRESS; }

Application::Application(Engine& engine) : engine_(engine), version_(BACKLOT_VERSION) {}

void Application::Quit() { engine_.Quit(); }

bool Application::OpenUrl(std::string_view url) {
  if (url.empty()) {
    log::Error("OpenUrl: the link is empty; nothing opened");
    return false;
  }
  // The bytes are read as unsigned because, with a signed char, UTF-8 bytes from 0x80 up would be
  // negative and fail the test below 0x20.
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f) {
      log::Error("OpenUrl: the link contains control characters; nothing opened");
      return false;
    }
  }
  std::string link(url);
  log::Info("Opening link: {}", link);
  openedUrls_.push_back(link);
  if (!opener_) return true;  // headless: remembering it is all there is to do
  if (!opener_(link)) {
    log::Error("OpenUrl: the system could not open {}", link);
    return false;
  }
  return true;
}

}  // namespace engine
