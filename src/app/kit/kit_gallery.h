#pragma once

#include <QString>

#include <functional>

class QWidget;

// A page showing every kit component in its states, so the look can be checked at a
// glance. Its sample texts go through `translate`.
QWidget* buildKitGallery(const std::function<QString(const QString&)>& translate, QWidget* parent = nullptr);
