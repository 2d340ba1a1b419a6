#include "settings/AppIni.h"

// The built-in host-name table comes from the deployment settings; the server-directory
// code fills it in.
void AppIni::MakeDnsNameVector() {}
