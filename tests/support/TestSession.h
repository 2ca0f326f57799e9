#pragma once

// Empties the run's session (common/Session.h) before every test, so no test sees the login,
// the server or the address another test left behind. The test mains install it.
void InstallSessionReset();
