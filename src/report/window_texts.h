#pragma once
// The window's own messages about opening and exporting a picture; names come in as the window
// shows them.

#include <string>

namespace chromaline {

// The question whether to import a picture that File refused; `description` says what it is.
std::string ImportQuestionText(const std::string& description);

// The progress dialog while `file` (its name) is read, and while it is prepared again.
std::string ReadingText(const std::string& file);
std::string PreparingText(const std::string& file);

// The status line after an export to `base` (the folder and base name): the files written,
// with the Atari executable when it was written too.
std::string ExportedText(const std::string& base, bool withExecutable);
// Why the executable `file` of an export was not written.
std::string ExecutableNotWrittenText(const std::string& file, const std::string& refusal);
// An export of a view that starts at `windowStart`, below the last row of `picture`.
std::string ExportBelowPictureText(const std::string& picture, int windowStart);

}  // namespace chromaline
