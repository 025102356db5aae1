#pragma once

// The application library is built with hidden symbols; what the host, the tests and
// the screens tool use from it is marked with STORVELLA_APP_EXPORT.

#if defined(_WIN32)
#ifdef STORVELLA_APP_BUILDING
#define STORVELLA_APP_EXPORT __declspec(dllexport)
#else
#define STORVELLA_APP_EXPORT __declspec(dllimport)
#endif
#elif defined(STORVELLA_APP_BUILDING)
#define STORVELLA_APP_EXPORT __attribute__((visibility("default")))
#else
#define STORVELLA_APP_EXPORT
#endif
