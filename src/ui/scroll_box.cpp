#include "ui/scroll_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace chromaline::ui {

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent) {
  QScrollBar* bar = verticalScrollBar();
  // actionTriggered comes only from the user (mouse, keys, wheel), never from setValue.
  connect(bar, &QScrollBar::actionTriggered, this, &TScrollBox::sliderActionTriggered);
  connect(bar, &QScrollBar::sliderReleased, this, &TScrollBox::sliderReleased);
  bar->installEventFilter(this);
}

void TScrollBox::WMVScroll(int code) {
  // During actionTriggered the slider has moved but the view has not followed yet.
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->sliderPosition());
  if (code != kEndScroll) emit userScrolled();
}

void TScrollBox::sliderActionTriggered(int action) {
  QScrollBar* bar = verticalScrollBar();
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      WMVScroll(kLineUp);
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      WMVScroll(kLineDown);
      break;
    case QAbstractSlider::SliderPageStepSub:
      WMVScroll(kPageUp);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      WMVScroll(kPageDown);
      break;
    case QAbstractSlider::SliderToMinimum:
      WMVScroll(kTop);
      break;
    case QAbstractSlider::SliderToMaximum:
      WMVScroll(kBottom);
      break;
    case QAbstractSlider::SliderMove:
      WMVScroll(bar->isSliderDown() ? kThumbTrack : kThumbPosition);
      break;
    default:
      break;
  }
}

void TScrollBox::sliderReleased() {
  WMVScroll(kThumbPosition);
  WMVScroll(kEndScroll);
}

void TScrollBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Home:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case Qt::Key_End:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    default:
      QScrollArea::keyPressEvent(event);
      break;
  }
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
  // Letting go of an arrow or the page area ends that scroll; a drag ends in sliderReleased.
  if (watched == verticalScrollBar() && event->type() == QEvent::MouseButtonRelease &&
      !verticalScrollBar()->isSliderDown()) {
    WMVScroll(kEndScroll);
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace chromaline::ui
