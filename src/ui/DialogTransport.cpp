#include "ui/DialogTransport.h"

#include "net/ComServerManager.h"
#include "settings/AppMsg.h"
#include "ui/JDComWaitSprite.h"
#include "ui/MessageBoxLayer.h"
#include "ui/ModalLayer.h"

namespace {

constexpr float kErrorBoxDelay = 0.1f;

}  // namespace

void ListenToTransport(ModalLayer* dialog) { ComServerManager::getInstance()->setComServerDelegate(dialog); }

void StopListeningToTransport(ModalLayer* dialog) {
  ComServerManager::getInstance()->resetComServerDelegate(dialog);
}

void ShowTransportError(ModalLayer* dialog) {
  StopActionWaitAnimation(dialog);
  // The code is read when the box opens, so of two errors close together the later one shows.
  dialog->scheduleOnce(
      [dialog](float) { ShowMessageBox(GetErrMsg(dialog->GetErrorCode()), dialog, -1); }, kErrorBoxDelay,
      "ModalLayer.comError");
}
