#pragma once
// The scrolling view that holds both pictures. It hooks the vertical scroll bar so that every
// scroll the user makes is reported, while position changes made by the program are not.

#include <QScrollArea>

namespace chromaline::ui {

class TScrollBox : public QScrollArea {
  Q_OBJECT

 public:
  // Codes of a vertical scroll message: what the user did to the scroll bar.
  enum ScrollCode : int {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,  // the thumb was let go at its final position
    kThumbTrack = 5,     // the thumb is being dragged
    kTop = 6,
    kBottom = 7,
    kEndScroll = 8,  // follows every scroll action; the position is already final
  };

  explicit TScrollBox(QWidget* parent = nullptr);

  // Handles one vertical scroll message: the view takes the scroll bar's new position first,
  // then every code but kEndScroll is reported through userScrolled.
  void WMVScroll(int code);

 signals:
  // The user scrolled the view to a new position (or confirmed the final one).
  void userScrolled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Home and End jump to the top and the bottom; the arrows and Page Up and Page Down step as
  // the scroll area does. Each key is one scroll action, reported like the scroll bar's.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void sliderActionTriggered(int action);
  void sliderReleased();
};

}  // namespace chromaline::ui
