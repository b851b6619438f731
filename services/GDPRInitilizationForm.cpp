/*
 * Refreshes the consent information, then loads the consent form and shows it while consent is
 * required. Each step is started from the service's answer to the one before, and a shown form
 * leads back to loading. An error at any step is logged and ends the chain, with no retry.
 */
#include "services/GDPRInitilizationForm.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"

namespace backlot {

using engine::consent::ConsentForm;
using engine::consent::ConsentService;
using engine::consent::FormError;

namespace {
ConsentService& Consent() { return engine::Eng().GetService<ConsentService>(); }
}  // namespace

void GDPRInitilizationForm::OnStart() {
  engine::consent::DebugSettings debug;
  debug.geography = engine::consent::DebugGeography::EEA;
  debug.testDeviceHashedIds = {kTestDeviceHashedId};
  engine::consent::RequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  parameters.debugSettings = debug;

  // The callback holds a Ref and not a bare pointer, so an answer that arrives after the component
  // is gone is dropped.
  engine::Ref<GDPRInitilizationForm> self(this);
  Consent().Update(parameters, [self](std::optional<FormError> error) {
    if (auto* form = self.Get()) form->OnConsentInfoUpdated(error);
  });
}

void GDPRInitilizationForm::OnConsentInfoUpdated(const std::optional<FormError>& error) {
  if (error) {
    engine::log::Error("{}", error->message);
    return;
  }
  // With no form available the flow ends here without a log line.
  if (Consent().IsConsentFormAvailable()) LoadConsentForm();
}

void GDPRInitilizationForm::LoadConsentForm() {
  engine::Ref<GDPRInitilizationForm> self(this);
  Consent().LoadForm([self](std::shared_ptr<ConsentForm> form, std::optional<FormError> error) {
    if (auto* owner = self.Get()) owner->OnLoadConsentForm(std::move(form), error);
  });
}

void GDPRInitilizationForm::OnLoadConsentForm(std::shared_ptr<ConsentForm> form, const std::optional<FormError>& error) {
  if (error) {
    engine::log::Error("{}", error->message);
    return;
  }
  _consentForm = std::move(form);
  // The status is read again after every load. Once an answer has moved it away from Required, the
  // reloaded form is kept but not shown, and that is what ends the cycle.
  if (Consent().Status() == engine::consent::ConsentStatus::Required) {
    engine::Ref<GDPRInitilizationForm> self(this);
    _consentForm->Show([self](std::optional<FormError> showError) {
      if (auto* owner = self.Get()) owner->OnShowForm(showError);
    });
  }
}

void GDPRInitilizationForm::OnShowForm(const std::optional<FormError>& error) {
  if (error) {
    engine::log::Error("{}", error->message);
    return;
  }
  LoadConsentForm();  // back again for as long as consent is still required
}

}  // namespace backlot
