#pragma once
// A status bar made of fixed text panels; the last panel takes the remaining width.

#include <QStatusBar>
#include <initializer_list>
#include <vector>

class QLabel;

namespace chromaline::ui {

class PanelStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  // One centred panel per entry of `widths` (pixels).
  PanelStatusBar(std::initializer_list<int> widths, QWidget* parent = nullptr);

  void setPanelText(int panel, const QString& text);
  QString panelText(int panel) const;

 private:
  std::vector<QLabel*> panels_;
};

}  // namespace chromaline::ui
