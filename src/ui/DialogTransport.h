#pragma once
// A dialog's side of the transport while it is up: it is the transport's newest delegate, so
// the screens beneath do not hear errors meanwhile, and a transport error is shown on the
// dialog itself. The dialog base calls these; they sit apart from it because showing an error
// takes a message box and the waiting indicator, which are built on the base.

class ModalLayer;

// Makes dialog the transport's newest delegate.
void ListenToTransport(ModalLayer* dialog);
// Takes dialog out of the transport's delegates.
void StopListeningToTransport(ModalLayer* dialog);
// Stops the waiting indicator on dialog and 0.1 s later shows the catalogue text of the
// dialog's last error code (GetErrorCode at that moment) in a one-button box on it, identifier
// -1; dropped when a message box is already open.
void ShowTransportError(ModalLayer* dialog);
