#pragma once
// The size of a source picture. One Atari scan line is 320 pixels in its finest horizontal unit,
// so the picture, the preview, a converted line and its segment layouts share this width.

namespace chromaline {

inline constexpr int kSourceWidth = 320;
inline constexpr int kMaxSourceHeight = 1600;
// The window a run converts: 240 picture rows from its start, the rows the display shows and
// the lines output.mic and output.rcl describe, whatever the picture's height.
inline constexpr int kWindowLines = 240;

}  // namespace chromaline
