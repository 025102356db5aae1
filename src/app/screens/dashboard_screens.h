#pragma once

#include <QList>

#include "app/screens/screen_registry.h"

// The home screen over the sample shop (the desktop layout at a wide size, the mobile
// home at a narrow one), the update banner and its dialogs in each state, and the cloud
// backup panel.
QList<ScreenEntry> dashboardScreens();
