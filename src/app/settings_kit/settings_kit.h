#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/shell/pos_module.h"
#include "app/shell_role.h"

class QVBoxLayout;
class SVInput;
class SVSelectInput;

// The blocks every settings, account and growth page is made of. None keeps state of
// its own beyond what it shows; the pages own their forms.

// A scrolling page's column: an optional header panel (title, subtitle, the page icon
// and the module sentence), then the sections, 16 px apart (none above the first
// section of a page without header).
class SettingsPage : public QWidget {
  Q_OBJECT

 public:
  SettingsPage(const QString& title, const QString& subtitle, const QString& icon, bool showHeader,
               QWidget* parent = nullptr);

  void addSection(QWidget* section);
  // Drops every section after the first `keep` (the header stays): for pages that
  // rebuild after a load and keep their notices on top.
  void clearSections(int keep = 0);
  int sectionCount() const { return sections_.size(); }

 private:
  QVBoxLayout* column_;
  QList<QWidget*> sections_;
  bool showHeader_;
};

// A standard card: the title (medium, near-black), the subtitle (slate), then the body.
// Title and subtitle are shown as written.
QWidget* settingsPanel(const QString& title, const QString& subtitle, QWidget* body,
                       QWidget* parent = nullptr);

// A full-width tappable white bordered row: icon badge, title over subtitle, trailing
// label and chevron. Its texts go through the translation lookup.
class SettingsActionTile : public QFrame {
  Q_OBJECT

 public:
  SettingsActionTile(const QString& icon, const QString& title, const QString& subtitle,
                     const QString& trailing, std::function<void()> onTap, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* title_;
  QLabel* subtitle_;
  std::function<void()> onTap_;
};

// The outcome banners of a form page: the green one above the red one, each shown only
// while it has a text (looked up through the translation table).
class SettingsNotices : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsNotices(QWidget* parent = nullptr);

  void setSuccess(const QString& text);
  void setError(const QString& text);
  void clear();
  QString success() const { return successText_; }
  QString error() const { return errorText_; }

 private:
  void update();

  QLabel* success_;
  QLabel* error_;
  QString successText_;
  QString errorText_;
};

// A wrapping label in the pages' type: pixel size, text colour and weight.
QLabel* settingsLabel(const QString& text, int pixelSize, const QString& color,
                      QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);

// One refusal of the role table: what the card shows instead of the page.
struct SettingsRefusal {
  QString title;
  QString icon;
  QString message;
};
// The page's refusal for this role, or none when the role may use the page. Business
// settings and every page outside the table refuse nobody.
std::optional<SettingsRefusal> settingsRefusal(PosModule module, ShellRole role);
// Lays the role's refusal card on `page` and says so, when the role table refuses it.
bool showSettingsRefusal(QWidget* page, PosModule module, ShellRole role);

// The card shown in place of a page a role may not use: titled with the page,
// "Owner-only module" whichever roles are refused, an amber badge with the page icon,
// the message, and "Current role: " with the role's name (the line translated whole).
class RoleRestrictedPanel final : public QWidget {
  Q_OBJECT

 public:
  RoleRestrictedPanel(const SettingsRefusal& refusal, ShellRole role, QWidget* parent = nullptr);
  // The shell's card for a module its navigation does not offer the role: the page's
  // own refusal when the table has one, else a general one.
  RoleRestrictedPanel(PosModule module, ShellRole role, QWidget* parent = nullptr);

  PosModule module() const { return module_; }
  static QString messageFor(PosModule module);

 private:
  void build(const SettingsRefusal& refusal, ShellRole role);

  PosModule module_ = PosModule::settings;
};

// An outlined text field with a floating label; more than one line makes it multi-line.
SVInput* settingsTextInput(const QString& label, const QString& text, int lines,
                           std::function<void(const QString&)> onChanged = {}, QWidget* parent = nullptr);

// The state dropdown: always labelled "State"; the empty option reads "Select state",
// and a value that is none of the options shows that empty option.
class SettingsDropdownInput : public QWidget {
  Q_OBJECT

 public:
  SettingsDropdownInput(const QString& value, const QStringList& options,
                        std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

  SVSelectInput* select() const { return select_; }
  QString shownValue() const;

 private:
  SVSelectInput* select_;
};

// A light bordered box: icon, title and body, shown as written.
QWidget* infoCard(int width, const QString& title, const QString& body, const QString& icon,
                  const QColor& iconColor, QWidget* parent = nullptr);
// A fully rounded label.
QLabel* miniStatusPill(const QString& label, const QColor& text, const QColor& background,
                       QWidget* parent = nullptr);
// A label in a fixed column, the value beside it, a light rule under all but the last row.
QWidget* profileRow(const QString& label, const QString& value, bool last, QWidget* parent = nullptr);
// A switch row: the title above the subtitle, a check box (object name "switch") at
// the right.
QWidget* settingsSwitchRow(const QString& title, const QString& subtitle, bool on,
                           std::function<void(bool)> onToggled, bool translate, QWidget* parent = nullptr);
