#include "app/shell/module_host.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/language_scope.h"

namespace {

constexpr int kDesktopWidth = 760;

// The dashboard fills a narrow area and is inset on a wide one.
class DashboardFrame final : public QWidget {
 public:
  explicit DashboardFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kDesktopWidth;
    layout()->setContentsMargins(wide ? QMargins(24, 84, 24, 20) : QMargins());
  }
};

}  // namespace

ModuleHost::ModuleHost(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("moduleHost")); }

void ModuleHost::showModule(PosModule module, const WorkspaceContext& context,
                            const ModuleShellInputs& inputs) {
  const bool restricted = !isModuleOfferedTo(context.role, module);
  if (module_ == module && restricted == restricted_ && workspace_) {
    if (auto* receiver = dynamic_cast<ModuleInputsReceiver*>(workspace_.data()))
      receiver->receiveShellInputs(inputs);
    return;
  }
  QWidget* old = frame_;
  module_ = module;
  restricted_ = restricted;
  // The frame comes first and the workspace is built inside it, under the shell's
  // language scope: its constructor's texts are already in the shell's language.
  QWidget* body = nullptr;
  frame_ = frame(restricted ? PosModule::settings : module, body);
  // Parts a screen makes before it puts them into its layout read the same language.
  const AppLanguageScope::Building building(AppLanguageScope::of(this));
  QWidget* workspace = restricted ? static_cast<QWidget*>(new RoleRestrictedPanel(module, context.role, body))
                                  : moduleWorkspaceBuilder(module)(context, body);
  body->layout()->addWidget(workspace);
  // Every hosted screen names its module, the real ones as the stand-ins did.
  workspace->setProperty("moduleKey", moduleKey(module));
  ++builds_;
  workspace_ = workspace;
  if (auto* receiver = dynamic_cast<ModuleInputsReceiver*>(workspace)) receiver->receiveShellInputs(inputs);
  frame_->setGeometry(rect());
  frame_->show();
  if (old != nullptr) {
    fadeOut(old);
    // Later: the old workspace may be the one whose button asked for the switch.
    old->hide();
    old->deleteLater();
  }
  frame_->raise();
  animateIn(frame_);
}

QWidget* ModuleHost::frame(PosModule module, QWidget*& body) {
  switch (moduleFrame(module)) {
    case ModuleFrame::margin12: {
      auto* frame = new QWidget(this);
      auto* layout = new QVBoxLayout(frame);
      layout->setContentsMargins(12, 12, 12, 12);
      body = frame;
      return frame;
    }
    case ModuleFrame::dashboard: {
      auto* frame = new DashboardFrame(this);
      body = frame;
      return frame;
    }
    case ModuleFrame::list: break;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("moduleList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* padded = new QWidget;
  padded->setObjectName(QStringLiteral("moduleListBody"));
  auto* layout = new QVBoxLayout(padded);
  layout->setContentsMargins(16, 16, 16, 16);
  scroll->setWidget(padded);
  body = padded;
  return scroll;
}

void ModuleHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (frame_) frame_->setGeometry(rect());
}

void ModuleHost::animateIn(QWidget* incoming) {
  if (!isVisible() || width() <= 0) return;
  auto* opacity = new QGraphicsOpacityEffect(incoming);
  opacity->setOpacity(0.0);
  incoming->setGraphicsEffect(opacity);
  auto* group = new QParallelAnimationGroup(incoming);
  auto* fade = new QPropertyAnimation(opacity, "opacity", group);
  fade->setDuration(kIncomingMilliseconds);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  auto* slide = new QPropertyAnimation(incoming, "pos", group);
  slide->setDuration(kIncomingMilliseconds);
  slide->setStartValue(QPoint(static_cast<int>(width() * kSlideFraction), 0));
  slide->setEndValue(QPoint(0, 0));
  slide->setEasingCurve(QEasingCurve::OutCubic);
  QPointer<QWidget> guarded(incoming);
  connect(group, &QParallelAnimationGroup::finished, incoming, [guarded] {
    // An effect left in place would draw the whole workspace through an extra layer.
    if (guarded) guarded->setGraphicsEffect(nullptr);
  });
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

// The old workspace goes at once; its last picture fades and slides away above the new one.
void ModuleHost::fadeOut(QWidget* outgoing) {
  if (!isVisible() || outgoing->size().isEmpty()) return;
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("moduleFadeOut"));
  picture->setPixmap(outgoing->grab());
  picture->setGeometry(outgoing->geometry());
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* opacity = new QGraphicsOpacityEffect(picture);
  picture->setGraphicsEffect(opacity);
  picture->show();
  auto* group = new QParallelAnimationGroup(picture);
  auto* fade = new QPropertyAnimation(opacity, "opacity", group);
  fade->setDuration(kOutgoingMilliseconds);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::InCubic);
  auto* slide = new QPropertyAnimation(picture, "pos", group);
  slide->setDuration(kOutgoingMilliseconds);
  slide->setStartValue(QPoint(0, 0));
  slide->setEndValue(QPoint(static_cast<int>(width() * kSlideFraction), 0));
  slide->setEasingCurve(QEasingCurve::InCubic);
  connect(group, &QParallelAnimationGroup::finished, picture, &QObject::deleteLater);
  group->start(QAbstractAnimation::DeleteWhenStopped);
}
