#pragma once
// Puts the academy screens behind the main layer's screen makers: the group list (normal or
// history) and the member list. The maker of the test screen is the strength-test module's
// and is kept as it is. The shell calls this once before launch.
void InstallGroupScreens();
