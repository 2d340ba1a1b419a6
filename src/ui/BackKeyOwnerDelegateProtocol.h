#pragma once
// A screen that answers the Back key while no dialog is up (the main layer, the login scene).
// A modal dialog takes the key from it while attached and gives it back when it leaves.
class BackKeyOwnerDelegateProtocol {
 public:
  virtual ~BackKeyOwnerDelegateProtocol() = default;
  // Removes the screen's Back-key listener.
  virtual void RemoveKeyboard() = 0;
  // Installs it again.
  virtual void InitKeyboard() = 0;
};

// The main layer registers itself here while it exists (null when it goes); dialogs then
// take its Back key while they are up, however many are stacked.
void SetMainLayerBackKeyOwner(BackKeyOwnerDelegateProtocol* owner);
BackKeyOwnerDelegateProtocol* GetMainLayerBackKeyOwner();
