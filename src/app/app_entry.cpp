#include "app/app_entry.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace {

// Stands in for the root screen until the application's root state exists.
QWidget* buildPlaceholderRoot(QWidget* parent) {
  auto* root = new QWidget(parent);
  root->setObjectName(QStringLiteral("storvellaRoot"));
  auto* layout = new QVBoxLayout(root);
  auto* title = new QLabel(QStringLiteral("Storvella POS"), root);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSize(28);
  font.setBold(true);
  title->setFont(font);
  auto* subtitle = new QLabel(QStringLiteral("Starting up…"), root);
  subtitle->setAlignment(Qt::AlignCenter);
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(subtitle);
  layout->addStretch();
  return root;
}

}  // namespace

extern "C" int storvella_app_main(const StorvellaHostContext* context) {
  if (context == nullptr || context->structSize < static_cast<int>(sizeof(StorvellaHostContext))) {
    return 1;
  }
  auto* window = static_cast<QMainWindow*>(context->window);
  if (window == nullptr) {
    return 1;
  }
  window->setCentralWidget(buildPlaceholderRoot(window));
  return 0;
}
