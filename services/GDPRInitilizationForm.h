#pragma once
// Runs the ad network's consent flow once, when it starts: refreshes the consent information
// and, where consent is required, shows the consent form until the player has answered.
#include "platform/core/Component.h"
#include "platform/sdk/Consent.h"

#include <memory>
#include <optional>

namespace backlot {

class GDPRInitilizationForm : public engine::Component {
 public:
  // The test phone the consent form is tried on (its hashed identifier).
  static constexpr const char* kTestDeviceHashedId = "5C3A1B9E07D24F68A1E3B7C90D2F4A16";

  void OnStart() override;

 private:
  void OnConsentInfoUpdated(const std::optional<engine::consent::FormError>& error);
  void LoadConsentForm();
  void OnLoadConsentForm(std::shared_ptr<engine::consent::ConsentForm> form, const std::optional<engine::consent::FormError>& error);
  void OnShowForm(const std::optional<engine::consent::FormError>& error);

  std::shared_ptr<engine::consent::ConsentForm> _consentForm;  // the loaded form, or empty
};

}  // namespace backlot
