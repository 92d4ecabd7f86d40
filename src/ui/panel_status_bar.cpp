#include "ui/panel_status_bar.h"

#include <QLabel>

namespace chromaline::ui {

PanelStatusBar::PanelStatusBar(std::initializer_list<int> widths, QWidget* parent)
    : QStatusBar(parent) {
  setSizeGripEnabled(false);
  int index = 0;
  for (const int width : widths) {
    auto* panel = new QLabel(this);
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
  panels_.at(static_cast<std::size_t>(panel))->setText(text);
}

QString PanelStatusBar::panelText(int panel) const {
  return panels_.at(static_cast<std::size_t>(panel))->text();
}

}  // namespace chromaline::ui
