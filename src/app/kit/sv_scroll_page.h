#pragma once

#include <QScrollArea>
#include <QString>
#include <QWidget>

// Fills `owner` edge to edge with a frameless area that scrolls `content` up and down
// only; the content takes the area's width.
QScrollArea* fillWithVerticalScroll(QWidget* owner, QWidget* content, const QString& objectName);
