/*
 * Carries one export from the name dialog to the final message. Run collects the names, checks
 * them, asks about existing files and starts the export; ShowResult then turns the run's status
 * into a dialog or a status bar text. Exceptions thrown after the name dialog go to the window's
 * ReportError. The folder of the last confirmed export is the only state kept between runs.
 */
#include "ui/window_export.h"

#include <QDir>
#include <QStringList>
#include <exception>
#include <optional>

#include "output/atari_executable.h"
#include "report/window_texts.h"
#include "ui/file_paths.h"
#include "ui/panel_status_bar.h"
#include "ui/picture_export.h"
#include "ui/picture_window.h"

namespace chromaline::ui {
namespace {

constexpr int kExportMessageMs = 10000;  // how long the status bar says what Export wrote

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void WindowExport::Run(const Settings& settings, int windowStart) {
  CurrentPicture& picture = window_.picture();
  Dialogs& dialogs = window_.dialogs();
  const std::filesystem::path workDir = ToPath(QDir::currentPath());
  // Until an export has been confirmed folder_ is empty, and the dialog starts in the working
  // directory.
  const std::filesystem::path folder = folder_.empty() ? workDir : folder_;
  const std::optional<QString> answer =
      dialogs.exportBase(window_.widget(), ExportSuggestion(picture.path, folder, workDir));
  if (!answer) return;
  try {
    const app::ExportNames names = ExportNamesFromAnswer(*answer);
    // Both checks come before the question about replacing, so the user is not asked to confirm
    // names that are then refused.
    app::RefuseProtectedTargets(names, picture.path, workDir);
    app::CheckExportTargets(names);
    const QStringList existing = ExistingTargets(names);
    if (!existing.isEmpty() && !dialogs.confirmReplace(window_.widget(), existing)) return;
    // Stored once the user has agreed but before the run, so the next dialog starts here even if
    // this run fails.
    folder_ = names.preview->parent_path();
    const RunResult result =
        app::RunExport({picture.UpToDate(settings), settings, windowStart}, names);
    ShowResult(result, settings, names);
  } catch (const std::exception& error) {
    window_.ReportError(error);
  }
}

void WindowExport::ShowResult(const RunResult& result, const Settings& settings,
                              const app::ExportNames& names) {
  Dialogs& dialogs = window_.dialogs();
  switch (result.status) {
    case RunStatus::Converted: {
      // A refusal concerns only the executable: the export still counts as done, and the status
      // text is told through !refusal whether the executable is included.
      const auto refusal = ExecutableRefusal(settings);
      if (refusal) {
        dialogs.warning(window_.widget(),
                        QString::fromStdString(ExecutableNotWrittenText(
                            FromPath(*names.executable).toStdString(), *refusal)),
                        QStringLiteral("Export"));
      }
      // The stem drops the last extension: a preview at art/pic.bmp is reported as art/pic, with
      // the platform's separators.
      const QString base =
          QDir::toNativeSeparators(FromPath(names.preview->parent_path() / names.preview->stem()));
      window_.views().statusBar->showMessage(
          QString::fromStdString(ExportedText(base.toStdString(), !refusal)), kExportMessageMs);
    } break;
    case RunStatus::PictureRefused:
      dialogs.warning(window_.widget(), ToQString(LoadWarningText(result.loadStatus)),
                      ToQString(kPngCaption));
      break;
    case RunStatus::WindowBelowPicture:
      dialogs.error(window_.widget(),
                    QString::fromStdString(ExportBelowPictureText(
                        FromPath(window_.picture().path).toStdString(), result.windowStart)));
      break;
  }
}

}  // namespace chromaline::ui
