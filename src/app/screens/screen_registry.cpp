#include "app/screens/screen_registry.h"

#include "app/kit/kit_gallery.h"

QList<ScreenEntry> screenRegistry() {
  return {
      {QStringLiteral("kit-gallery"),
       [](const QString&, const ScreenTranslate& translate) { return buildKitGallery(translate); }},
  };
}
