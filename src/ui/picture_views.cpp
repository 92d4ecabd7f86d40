/*
 * Puts the state of a picture into the window's widgets and reads it back from them. Loading,
 * converting and refusing each have a method that fills the labels and panels it concerns; status
 * panel 0 describes the source and panel 1 the run. The scroll bar doubles as the choice of the
 * rows to convert, so the height of the scrolled widget has to follow the picture.
 */
#include "ui/picture_views.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "base/picture_size.h"
#include "prepare/refused_picture.h"
#include "report/status_texts.h"
#include "ui/file_paths.h"
#include "ui/panel_status_bar.h"
#include "ui/scroll_box.h"
#include "ui/stretched_image.h"

namespace chromaline::ui {

int PictureViews::scroll() const { return scrollBox->verticalScrollBar()->value(); }

void PictureViews::scrollTo(int position) const {
  // The scroll bar limits the value to its current range, so fitScrollRange has to come first when
  // both change.
  scrollBox->verticalScrollBar()->setValue(position);
}

void PictureViews::fitScrollRange(int lines) const {
  const int rows = lines > 0 ? std::clamp(lines, kWindowLines, kMaxSourceHeight) : kMaxSourceHeight;
  QWidget* pictures = scrollBox->widget();
  const QSize before = pictures->size();
  // Two pixels per picture row, which windowStart() halves again. 300 rows give 600 pixels; with
  // 480 of them in view the last position is 120, so the window starts at row 60 and ends with the
  // picture.
  pictures->setFixedHeight(2 * rows);
  // A hidden view gets its resize event only when shown; the scroll bar must follow now.
  if (!pictures->isVisible() && pictures->size() != before) {
    QResizeEvent resized(pictures->size(), before);
    QCoreApplication::sendEvent(pictures, &resized);
  }
}

// These are the rows after clamping; handing them back to fitScrollRange gives the same range
// again.
int PictureViews::scrollRangeLines() const { return scrollBox->widget()->height() / 2; }

void PictureViews::fillBlack() const {
  source->fillBlack();
  output->fillBlack();
}

void PictureViews::showSource(const SourcePicture& picture, const PreviewBitmap& preview,
                              const Settings& settings) const {
  startHint->hide();
  fitScrollRange(picture.height);
  source->setPicture(preview);
  inputLabel->setText(QFile::decodeName(picture.fileName.c_str()));
  statusBar->setPanelText(0, QString::fromStdString(SourceStatusText(picture, settings)));
}

void PictureViews::showConverted(const PreviewBitmap& preview, const RunResult& result,
                                 const Settings& settings) const {
  const RunTexts texts = RunTextsOf(result, settings);
  output->setPicture(preview);
  outputLabel->setText(QString::fromStdString(texts.outputLabel));
  statusBar->setPanelText(1, QString::fromStdString(StatusPanelText(texts)));
  colourDifference->setText(QString::fromStdString(texts.colourDifference));
}

void PictureViews::showRefused(const std::filesystem::path& file,
                               const std::vector<std::uint8_t>* asRead) const {
  const QString name = QFileInfo(FromPath(file)).fileName();
  inputLabel->setText(name);
  outputLabel->setText(QStringLiteral("Output"));
  // Only the range and the texts change here; blackening the views is left to fillBlack.
  fitScrollRange(0);
  const std::string shown = name.toStdString();
  // Bytes the run took are described directly, as a stream could not be read a second time.
  statusBar->setPanelText(0,
                          QString::fromStdString(asRead ? RefusedPictureText(*asRead, file, shown)
                                                        : RefusedPictureText(file, shown)));
  statusBar->setPanelText(1, QString());
  colourDifference->clear();
}

PictureViews::Texts PictureViews::texts() const {
  // Filled by position, so the order must match the members of Texts.
  return {inputLabel->text(), outputLabel->text(), statusBar->panelText(0), statusBar->panelText(1),
          colourDifference->text()};
}

void PictureViews::showTexts(const Texts& texts) const {
  inputLabel->setText(texts.input);
  outputLabel->setText(texts.output);
  statusBar->setPanelText(0, texts.sourceStatus);
  statusBar->setPanelText(1, texts.runStatus);
  colourDifference->setText(texts.colourDifference);
}

}  // namespace chromaline::ui
