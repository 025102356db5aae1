/*
 * Wraps a content widget in a scroll area that becomes the single item of the owner's new layout,
 * so the owner must not have a layout yet.
 */
#include "app/kit/sv_scroll_page.h"

#include <QFrame>
#include <QVBoxLayout>

QScrollArea* fillWithVerticalScroll(QWidget* owner, QWidget* content, const QString& objectName) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(objectName);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  return scroll;
}
