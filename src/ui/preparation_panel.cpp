/*
 * Builds the preparation dialog in code and keeps its controls in step with one settings value,
 * settings_. A user's change goes from a control's signal to Commit, which reads the controls into
 * a copy and reports settingsChanged when the copy differs. In the other direction setSettings and
 * setLook write into the controls with showing_ raised, so that the signals this causes are not
 * taken for the user's. A chosen look takes its own path through ChooseLook, because it can change
 * several settings at once and is reported separately. The controls must be built before anything
 * reads or fills them.
 */
#include "ui/preparation_panel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <optional>

#include "base/picture_size.h"
#include "ui/dialogs.h"

namespace chromaline::ui {
namespace {

// The lines a height or a crop starts with when chosen: one window of the view.
constexpr int kStartLines = kWindowLines;
// The gamma slider runs from -100 to 100 over the logarithm of gamma, so 1.00 (no change) sits
// in the middle between 0.2 and 5, as 0 does on the other tone sliders.
constexpr int kGammaSteps = 100;
// One length serves both halves of the slider because 0.2 is 1/5. The logarithm of 5 is about
// 1.609, so each step multiplies gamma by about 1.016.
const double kGammaLog = std::log(kGammaRange.max);

// Gamma must be above zero. Gamma 2 gives 0.693 / 1.609 * 100, about 43.07, so position 43; gamma
// 1 gives 0.
int GammaPosition(double gamma) {
  return int(std::lround(std::log(gamma) / kGammaLog * kGammaSteps));
}
// Undoes GammaPosition only to within rounding. Position 43 gives 1.998, rounded to 2.00, and
// position 50 gives 2.24. Near the low end a step is smaller than a hundredth, so -100 and -99
// both give 0.20.
double GammaAt(int position) {
  // Two decimals, as the value beside the slider shows it.
  return std::round(std::exp(position * kGammaLog / kGammaSteps) * 100) / 100;
}

// Each item carries its enum value as data, so Chosen and Choose do not depend on the order of the
// rows. The combo has no parent until its layout is put into the panel.
template <typename T, std::size_t N>
QComboBox* MakeCombo(const std::array<Word<T>, N>& choices, const char* name) {
  auto* combo = new QComboBox;
  combo->setObjectName(QString::fromLatin1(name));
  for (const Word<T>& c : choices) {
    combo->addItem(QString::fromUtf8(c.text.data(), qsizetype(c.text.size())),
                   static_cast<int>(c.value));
  }
  return combo;
}

// T must be the enum the combo was filled from, as nothing checks it. With no current item the
// data is invalid and reads as 0.
template <typename T>
T Chosen(const QComboBox* combo) {
  return static_cast<T>(combo->currentData().toInt());
}

// A value missing from the combo's items gives index -1, which leaves nothing selected. A changed
// index emits currentIndexChanged, so callers raise showing_ first.
template <typename T>
void Choose(QComboBox* combo, T value) {
  combo->setCurrentIndex(combo->findData(static_cast<int>(value)));
}

// Signed, Percent and GammaText share the signature AddSlider expects of its format. Signed turns
// 15 into "+15" and leaves 0 and -15 with no plus.
QString Signed(int v) { return v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v); }
QString Percent(int v) { return QStringLiteral("%1 %").arg(v); }
// Takes a slider position, not a gamma: 0 shows "1.00" and 100 shows "5.00".
QString GammaText(int v) { return QString::number(GammaAt(v), 'f', 2); }

QColor ToQColor(ColorValue c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The number of lines a height or a crop keeps: greyed out while the picture is fitted to the
// width, when it counts for nothing and so shows nothing.
class LinesBox : public QSpinBox {
 public:
  LinesBox() { setSuffix(kSuffix); }

 protected:
  // Only the text goes blank; the value stays in the box and shows again once it is enabled.
  QString textFromValue(int value) const override {
    return isEnabled() ? QSpinBox::textFromValue(value) : QString();
  }
  void changeEvent(QEvent* event) override {
    QSpinBox::changeEvent(event);
    // A new suffix redraws the text, with or without the number.
    if (event->type() == QEvent::EnabledChange) setSuffix(isEnabled() ? kSuffix : QString());
  }

 private:
  static inline const QString kSuffix = QStringLiteral(" lines");
};

}  // namespace

// setSettings writes through the control pointers, so BuildControls has to come first. Filling in
// the defaults here also sets the greyed-out state and the value texts before the panel is shown.
PreparationPanel::PreparationPanel(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("preparation_panel"));
  setWindowTitle(QStringLiteral("Preparation"));
  BuildControls();
  setSettings(PrepareSettings{});
}

// Items and ranges are set before the signals are connected: a first item or a new range can
// itself change a value, and Commit would then read controls that do not exist yet.
void PreparationPanel::BuildControls() {
  auto* form = new QFormLayout;
  look_combo_ = MakeCombo(kLookWords, "prepare_look");
  look_combo_->setToolTip(
      QStringLiteral("A photo gets a smooth resize and dithers; a drawing stays crisp"));
  form->addRow(QStringLiteral("Look"), look_combo_);
  // The look is no part of PrepareSettings, so this box has a slot of its own instead of Commit.
  connect(look_combo_, &QComboBox::currentIndexChanged, this, &PreparationPanel::ChooseLook);
  fitKind_ = MakeCombo(kFitWords, "prepare_fit");
  fitLines_ = new LinesBox;
  fitLines_->setObjectName(QStringLiteral("prepare_fit_lines"));
  fitLines_->setRange(kFitLinesRange.min, kFitLinesRange.max);
  fitLines_->setMinimumWidth(fitLines_->sizeHint().width());  // as wide blank as with a number
  fitLines_->setKeyboardTracking(false);                      // a number counts once it is entered
  auto* size = new QHBoxLayout;
  size->addWidget(fitKind_, 1);
  size->addWidget(fitLines_);
  form->addRow(QStringLiteral("Size"), size);
  columns_ = MakeCombo(kColumnsWords, "prepare_columns");
  form->addRow(QStringLiteral("Columns"), columns_);
  filter_ = MakeCombo(kFilterWords, "prepare_filter");
  form->addRow(QStringLiteral("Filter"), filter_);
  brightness_ = AddSlider(form, QStringLiteral("Brightness"), "prepare_brightness",
                          kBrightnessRange.min, kBrightnessRange.max, Signed);
  contrast_ = AddSlider(form, QStringLiteral("Contrast"), "prepare_contrast", kContrastRange.min,
                        kContrastRange.max, Signed);
  saturation_ = AddSlider(form, QStringLiteral("Saturation"), "prepare_saturation",
                          kSaturationRange.min, kSaturationRange.max, Percent);
  gamma_ = AddSlider(form, QStringLiteral("Gamma"), "prepare_gamma", -kGammaSteps, kGammaSteps,
                     GammaText);
  auto* reset = new QPushButton(QStringLiteral("Reset tone"));
  reset->setObjectName(QStringLiteral("prepare_reset_tone"));
  reset->setToolTip(QStringLiteral("Brightness, contrast, saturation and gamma back to no change"));
  reset->setAutoDefault(false);
  connect(reset, &QPushButton::clicked, this, &PreparationPanel::ResetTone);
  form->addRow(QString(), reset);
  dither_ = MakeCombo(kDitherWords, "prepare_dither");
  form->addRow(QStringLiteral("Dither"), dither_);
  strength_ = AddSlider(form, QStringLiteral("Strength"), "prepare_dither_strength",
                        kDitherStrengthRange.min, kDitherStrengthRange.max, Percent);
  background_ = new QLineEdit;
  background_->setObjectName(QStringLiteral("prepare_background"));
  // The line edit holds back editingFinished until the text matches in full, so a colour with
  // fewer than six digits does not commit by itself.
  background_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9A-Fa-f]{6}")), background_));
  background_->setToolTip(QStringLiteral("What transparent parts are laid onto, as RRGGBB"));
  swatch_ = new QToolButton;
  swatch_->setObjectName(QStringLiteral("prepare_background_choose"));
  swatch_->setToolTip(QStringLiteral("Choose the background colour"));
  auto* background = new QHBoxLayout;
  background->addWidget(swatch_);
  background->addWidget(background_, 1);
  form->addRow(QStringLiteral("Background"), background);
  for (QComboBox* combo : {fitKind_, columns_, filter_, dither_}) {
    connect(combo, &QComboBox::currentIndexChanged, this, &PreparationPanel::Commit);
  }
  connect(fitLines_, &QSpinBox::valueChanged, this, &PreparationPanel::Commit);
  connect(background_, &QLineEdit::editingFinished, this, &PreparationPanel::Commit);
  connect(swatch_, &QToolButton::clicked, this, &PreparationPanel::ChooseBackground);

  source_ = new QLabel;
  source_->setObjectName(QStringLiteral("prepare_source"));
  source_->setWordWrap(true);
  notes_ = new QLabel;
  notes_->setObjectName(QStringLiteral("prepare_notes"));
  notes_->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Enter commits a number or a colour; it must not close the panel as well.
  for (QAbstractButton* b : buttons->buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(b)) push->setAutoDefault(false);
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Adding the form to the panel's own layout makes the panel the parent of the row widgets
  // created without one.
  auto* layout = new QVBoxLayout(this);
  // Never smaller than its contents: a long note makes the panel taller, not its rows thinner.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addWidget(source_);
  layout->addLayout(form);
  layout->addWidget(notes_);
  layout->addStretch();
  layout->addWidget(buttons);
  setMinimumWidth(380);
}

// The format receives the raw slider position, which is why gamma needs GammaText. The value label
// is not returned; it is reached through the connections and valueShowers_.
QSlider* PreparationPanel::AddSlider(QFormLayout* form, const QString& caption, const char* name,
                                     int min, int max, QString (*format)(int)) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(QString::fromLatin1(name));
  slider->setRange(min, max);
  // A twentieth of the range: the gamma slider, 200 wide, pages by 10.
  slider->setPageStep((max - min) / 20);
  // A drag is committed when the slider is let go; keys and clicks beside the handle at once.
  slider->setTracking(false);
  auto* value = new QLabel;
  value->setObjectName(QString::fromLatin1(name) + QStringLiteral("_value"));
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-100 %")) + 4);
  // A greyed-out slider counts for nothing, so it shows no value.
  const auto show = [slider, value, format](int v) {
    value->setText(slider->isEnabled() ? format(v) : QString());
  };
  show(slider->value());
  // With tracking off, valueChanged waits for the release; sliderMoved lets the text follow the
  // handle during a drag while the settings stay as they are.
  connect(slider, &QSlider::sliderMoved, value, show);
  connect(slider, &QSlider::valueChanged, value, show);
  // Enabling or disabling a slider emits no valueChanged, so UpdateEnabled calls these to blank
  // the text or bring it back.
  valueShowers_.push_back([slider, show] { show(slider->value()); });
  // Connected after the label, so the text is already up to date when settingsChanged goes out.
  connect(slider, &QSlider::valueChanged, this, &PreparationPanel::Commit);
  auto* row = new QHBoxLayout;
  row->addWidget(slider, 1);
  row->addWidget(value);
  form->addRow(caption, row);
  return slider;
}

// Changes only the Look box and the two stored looks; the settings stay as they are. Relabelling
// item 0 relies on Auto being the first entry of kLookWords.
void PreparationPanel::setLook(Look chosen, Look detected) {
  showing_ = true;
  look_ = chosen;
  detected_ = detected;
  const QString found =
      detected == Look::Drawing ? QStringLiteral("drawing") : QStringLiteral("photo");
  look_combo_->setItemText(0, QStringLiteral("Auto (%1)").arg(found));
  Choose(look_combo_, chosen);
  showing_ = false;
}

void PreparationPanel::ChooseLook() {
  if (showing_) return;
  look_ = Chosen<Look>(look_combo_);
  PrepareSettings s = settings_;
  Settings unused;  // the window takes the look's Refine and dither itself, on lookChosen
  // Auto applies the detected look while look_ stays Auto: with a drawing detected, choosing Auto
  // gives the settings of Drawing.
  ApplyLook(look_ == Look::Auto ? detected_ : look_, {}, s, unused);
  // Compared before setSettings, which overwrites settings_ and would hide the difference.
  const bool changed = s != settings_;
  if (changed) setSettings(s);
  // Goes out before settingsChanged, so the look's conversion choices can be taken before the new
  // preparation is converted. settings() already returns the new values here.
  emit lookChosen();
  if (changed) emit settingsChanged();
}

// showing_ stays raised throughout, since a Commit halfway would mix new and old control values
// into settings_. UpdateEnabled comes after the combos are set because it reads them.
void PreparationPanel::setSettings(const PrepareSettings& settings) {
  showing_ = true;
  settings_ = settings;
  Choose(fitKind_, settings.fit.kind);
  fitLines_->setValue(settings.fit.kind == FitKind::Width ? kStartLines : settings.fit.lines);
  Choose(columns_, settings.columns);
  Choose(filter_, settings.filter);
  brightness_->setValue(settings.brightness);
  contrast_->setValue(settings.contrast);
  saturation_->setValue(settings.saturation);
  gamma_->setValue(GammaPosition(settings.gamma));
  Choose(dither_, settings.dither);
  strength_->setValue(settings.ditherStrength);
  ShowBackground();
  UpdateEnabled();
  showing_ = false;
}

// The notes go one to a line, and with none the label is hidden so that it takes up no room.
void PreparationPanel::showPicture(const QString& name, const PictureHeader& header,
                                   int preparedHeight, const std::vector<std::string>& notes) {
  source_->setText(QStringLiteral("%1: %2, %3 x %4 pixels, prepared to 320 x %5")
                       .arg(name, QString::fromStdString(header.format))
                       .arg(header.shownWidth())
                       .arg(header.shownHeight())
                       .arg(preparedHeight));
  QStringList lines;
  for (const std::string& note : notes) lines << QString::fromStdString(note);
  notes_->setText(lines.join(QLatin1Char('\n')));
  notes_->setVisible(!lines.isEmpty());
}

// Reads all the controls, whichever one changed. Starting from a copy of settings_ keeps what a
// control cannot show exactly: gamma 1.01 sits at position 1, which would read back as 1.02, so an
// unmoved slider leaves it at 1.01.
void PreparationPanel::Commit() {
  if (showing_) return;
  PrepareSettings s = settings_;
  const FitKind kind = Chosen<FitKind>(fitKind_);
  // Fitting to the width ignores the number still held in the greyed-out box, so that number
  // cannot make two such settings differ.
  s.fit = kind == FitKind::Width ? FitSetting{} : FitSetting{kind, fitLines_->value()};
  s.columns = Chosen<ColumnsMode>(columns_);
  s.filter = Chosen<ResampleFilter>(filter_);
  s.brightness = brightness_->value();
  s.contrast = contrast_->value();
  s.saturation = saturation_->value();
  // Only a moved gamma slider is read, so a gamma finer than its hundredths stays as it was.
  if (gamma_->value() != GammaPosition(settings_.gamma)) s.gamma = GammaAt(gamma_->value());
  s.dither = Chosen<DitherKind>(dither_);
  s.ditherStrength = strength_->value();
  // Text that does not parse leaves the background as it was.
  if (const std::optional<ColorValue> colour = ParseBackground(background_->text().toStdString())) {
    s.background = *colour;
  }
  UpdateEnabled();
  // Return in a field can commit twice, through the field's own signal and through keyPressEvent;
  // the second call ends here.
  if (s == settings_) return;
  // Stored before the signal, because listeners read settings() while handling it.
  settings_ = s;
  ShowBackground();
  emit settingsChanged();
}

// Without a colour from the dialog nothing changes. setText does not emit editingFinished, so
// Commit is called directly and reads the colour back from the text.
void PreparationPanel::ChooseBackground() {
  const std::optional<QColor> colour = dialogs_.chooseColour(this, ToQColor(settings_.background));
  if (!colour) return;
  background_->setText(QString::fromStdString(
      BackgroundText(MakeColor(colour->red(), colour->green(), colour->blue()))));
  Commit();
}

void PreparationPanel::ShowBackground() {
  QPixmap swatch(16, 16);
  swatch.fill(ToQColor(settings_.background));
  swatch_->setIcon(QIcon(swatch));
  // An entry left half-typed shows the colour in use again.
  background_->setText(QString::fromStdString(BackgroundText(settings_.background)));
}

// Reads the combos rather than settings_, since Commit calls this before storing the new settings.
void PreparationPanel::UpdateEnabled() {
  fitLines_->setEnabled(Chosen<FitKind>(fitKind_) != FitKind::Width);
  strength_->setEnabled(Chosen<DitherKind>(dither_) != DitherKind::None);
  for (const auto& showValue : valueShowers_) showValue();
}

// With showing_ raised the four sliders move without committing, though their value texts still
// follow. The one Commit afterwards reports a single change, or none if the tone was neutral
// already.
void PreparationPanel::ResetTone() {
  const PrepareSettings neutral;
  showing_ = true;
  brightness_->setValue(neutral.brightness);
  contrast_->setValue(neutral.contrast);
  saturation_->setValue(neutral.saturation);
  gamma_->setValue(GammaPosition(neutral.gamma));
  showing_ = false;
  Commit();
}

// Other keys go on to QDialog, where Escape rejects the panel.
void PreparationPanel::keyPressEvent(QKeyEvent* event) {
  // Return in a number or a colour applies it; only the buttons end the panel.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Commit();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace chromaline::ui
