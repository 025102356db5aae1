#pragma once

#include <QtGlobal>

// The notification services the root owns and hands to the shell. The notification
// store, the desktop toasts and the push hook are not built yet; until they are, the
// root holds these null ones, which keep nothing and show nothing.

// The stored notifications the shell counts and lists.
class NotificationStore {
 public:
  virtual ~NotificationStore() = default;
  virtual qint64 unreadCount() = 0;
};

// Desktop toasts; a real service initialises itself on first use.
class ToastService {
 public:
  virtual ~ToastService() = default;
};

// The push hook: it sends nothing on a desktop counter and holds nothing.
class PushHook {
 public:
  virtual ~PushHook() = default;
  virtual void dispose() {}
};

class NullNotificationStore final : public NotificationStore {
 public:
  qint64 unreadCount() override { return 0; }
};

class NullToastService final : public ToastService {};

class NullPushHook final : public PushHook {};
