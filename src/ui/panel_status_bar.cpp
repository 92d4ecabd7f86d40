#include "ui/panel_status_bar.h"

#include <QLabel>
#include <QResizeEvent>

namespace chromaline::ui {

namespace {

// A panel whose text is centred while it fits; a longer text starts at the panel's left edge,
// so that its beginning stays readable and only its end is cut.
class FittingPanel : public QLabel {
 public:
  explicit FittingPanel(QWidget* parent) : QLabel(parent) {}
  void setFittedText(const QString& text) {
    setText(text);
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    fit();
  }

 private:
  void fit() {
    const bool fits = fontMetrics().horizontalAdvance(text()) <= contentsRect().width();
    setAlignment(fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  }
};

}  // namespace

PanelStatusBar::PanelStatusBar(std::initializer_list<int> widths, QWidget* parent)
    : QStatusBar(parent) {
  setSizeGripEnabled(false);
  int index = 0;
  for (const int width : widths) {
    auto* panel = new FittingPanel(this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(index++));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const bool last = index == static_cast<int>(widths.size());
    if (last) {
      // Long texts are cut at the window's edge instead of widening the fixed window.
      panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      panel->setMinimumWidth(width);
    } else {
      panel->setFixedWidth(width);
    }
    addWidget(panel, last ? 1 : 0);
    panels_.push_back(panel);
  }
}

void PanelStatusBar::setPanelText(int panel, const QString& text) {
  static_cast<FittingPanel*>(panels_.at(static_cast<std::size_t>(panel)))->setFittedText(text);
}

QString PanelStatusBar::panelText(int panel) const {
  return panels_.at(static_cast<std::size_t>(panel))->text();
}

}  // namespace chromaline::ui
