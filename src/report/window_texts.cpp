/*
 * Each function joins fixed wording to the names and reasons passed in, inserted unchanged, and
 * keeps no state between calls.
 */
#include "report/window_texts.h"

namespace chromaline {

std::string ReadingText(const std::string& file) { return "Reading " + file + "..."; }

std::string PreparingText(const std::string& file) { return "Preparing " + file + "..."; }

std::string ImportQuestionText(const std::string& description) {
  return description + "\n\nImport it through the preparation (Picture > Import picture...)?";
}

// Only the first name is written in full: base "out/pic" gives "Exported out/pic.mic, .rcl, .mch,
// _diff.bmp, .png", and withExecutable appends ", .xex" to that.
std::string ExportedText(const std::string& base, bool withExecutable) {
  return "Exported " + base + ".mic, .rcl, .mch, _diff.bmp, .png" +
         (withExecutable ? ", .xex" : "");
}

std::string ExecutableNotWrittenText(const std::string& file, const std::string& refusal) {
  return file + " was not written: " + refusal;
}

std::string ExportBelowPictureText(const std::string& picture, int windowStart) {
  return picture + ": the view starts at row " + std::to_string(windowStart) +
         ", below the picture's last row; nothing was exported";
}

}  // namespace chromaline
